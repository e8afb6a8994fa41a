// The timed sequences of a scene: started by behaviours, resumed in the
// frame's resume phase once their waits have ended, ended with their owner.
#pragma once

#include <memory>
#include <vector>

#include "platform/objects.hpp"
#include "platform/sequence.hpp"

namespace bankshot::engine {

class SequenceScheduler {
public:
    explicit SequenceScheduler(const SequenceClock& clock) : clock_(clock) {}
    ~SequenceScheduler() { stop_everything(); }
    SequenceScheduler(const SequenceScheduler&) = delete;
    SequenceScheduler& operator=(const SequenceScheduler&) = delete;

    // Runs the first step at once. The sequence belongs to the behaviour
    // whose coroutine it is, or to `starter` for a free coroutine; nothing
    // starts for an owner that no longer exists.
    SequenceId start(Behaviour& starter, Sequence sequence);
    void stop(const Behaviour& owner, SequenceId id);
    void stop_all(const Behaviour& owner);
    // The scene ends: every sequence with it.
    void stop_everything();

    // Resumes, once, every sequence whose wait has ended and whose owner
    // still exists; a sequence whose owner has gone ends instead.
    void resume_due();
    // The scaled time at which the first wait ends; infinity for none.
    double next_resume() const;
    // Frees what ended sequences left behind.
    void reclaim();

private:
    struct Entry {
        unsigned long long id = 0;
        std::weak_ptr<Behaviour> owner;
        Sequence::Handle handle;
        bool running = false;  // inside its own step: it is ended by whoever resumed it
        bool dead = false;
    };
    static bool owned_by(const Entry& e, const Behaviour& b);
    void run_step(Entry& e);
    void kill(Entry& e);

    const SequenceClock& clock_;
    std::vector<std::unique_ptr<Entry>> entries_;
    unsigned long long last_id_ = 0;
};

}  // namespace bankshot::engine
