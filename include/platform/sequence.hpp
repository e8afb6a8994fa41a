// Timed sequences: C++20 coroutines that wait in scaled game seconds.
//
//   Sequence show_panel_later() { co_await wait(0.5f); panel.set_active(true); }
//   ...
//   start_sequence(show_panel_later());
//
// A sequence is owned by the behaviour whose member coroutine it is (its
// promise sees the object), whoever starts it; a free coroutine belongs to
// the behaviour that starts it. It ends when that behaviour, its object or
// its scene goes away. Its first step runs at once, inside start_sequence();
// after a wait it resumes in the frame's resume phase once the scaled clock
// has reached the end of the wait, and never in the frame in which it began
// waiting.
#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <utility>

namespace bankshot {

class Behaviour;

// The engine's view of the clock, given to every sequence it starts.
class SequenceClock {
public:
    virtual ~SequenceClock() = default;
    virtual double scaled_time() const = 0;
    virtual long long frame_number() const = 0;
};

class Sequence {
public:
    struct promise_type {
        std::weak_ptr<Behaviour> owner;  // empty for a free coroutine
        const SequenceClock* clock = nullptr;
        double resume_at = 0.0;
        long long suspended_frame = -1;

        promise_type() = default;
        // A member coroutine of a behaviour: the object comes first. (By
        // pointer, as a lambda's own type is not complete inside its body.)
        template <class Self, class... Args>
        explicit promise_type(Self& self, Args&...) : owner(owner_of(&self)) {}

        static std::weak_ptr<Behaviour> owner_of(Behaviour* b);
        static std::weak_ptr<Behaviour> owner_of(const void*) { return {}; }

        Sequence get_return_object() {
            return Sequence{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    bool done() const { return !handle_ || handle_.done(); }
    Handle handle() const { return handle_; }
    // Gives up ownership of the coroutine frame (the engine takes it).
    Handle release() { return std::exchange(handle_, {}); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_{};
};

// co_await wait(seconds): suspends for that many seconds of scaled game time.
struct WaitSeconds {
    float seconds = 0.0f;

    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept {
        auto& p = h.promise();
        p.resume_at = (p.clock ? p.clock->scaled_time() : 0.0) + double(seconds);
        p.suspended_frame = p.clock ? p.clock->frame_number() : 0;
    }
    void await_resume() const noexcept {}
};

inline WaitSeconds wait(float seconds) { return WaitSeconds{seconds}; }

// Identifies a started sequence so that its behaviour can stop it.
struct SequenceId {
    unsigned long long value = 0;
    explicit operator bool() const { return value != 0; }
    friend bool operator==(SequenceId, SequenceId) = default;
};

}  // namespace bankshot
