#include "scene/scheduler.hpp"

#include <algorithm>
#include <limits>

namespace bankshot::engine {

namespace {
constexpr double kClockTolerance = 1e-6;
}

bool SequenceScheduler::owned_by(const Entry& e, const Behaviour& b) {
    const auto owner = e.owner.lock();
    return owner.get() == &b;
}

SequenceId SequenceScheduler::start(Behaviour& starter, Sequence sequence) {
    if (!sequence.valid()) return {};
    auto& promise = sequence.handle().promise();
    if (promise.owner.expired()) promise.owner = starter.weak_from_this();
    const auto owner = promise.owner.lock();
    if (!owner || !owner->exists()) return {};
    auto entry = std::make_unique<Entry>();
    entry->id = ++last_id_;
    entry->owner = promise.owner;
    entry->handle = sequence.release();
    entry->handle.promise().clock = &clock_;
    Entry* e = entry.get();
    entries_.push_back(std::move(entry));
    const SequenceId id{e->id};
    run_step(*e);
    return id;
}

void SequenceScheduler::run_step(Entry& e) {
    e.running = true;
    e.handle.resume();
    e.running = false;
    if (e.handle && (e.dead || e.handle.done())) {
        e.handle.destroy();
        e.handle = {};
        e.dead = true;
    }
}

void SequenceScheduler::kill(Entry& e) {
    if (e.dead) return;
    e.dead = true;
    // A sequence that stops itself is finished by whoever resumed it.
    if (!e.running && e.handle) {
        e.handle.destroy();
        e.handle = {};
    }
}

void SequenceScheduler::stop(const Behaviour& owner, SequenceId id) {
    for (auto& e : entries_)
        if (e->id == id.value && owned_by(*e, owner)) kill(*e);
}

void SequenceScheduler::stop_all(const Behaviour& owner) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (owned_by(*entries_[i], owner)) kill(*entries_[i]);
}

void SequenceScheduler::stop_everything() {
    for (auto& e : entries_) kill(*e);
    entries_.clear();
}

void SequenceScheduler::resume_due() {
    const double now = clock_.scaled_time();
    const long long frame = clock_.frame_number();
    // Entries started while resuming are appended; they began waiting this
    // frame and are skipped by the frame check.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry* e = entries_[i].get();
        if (e->dead || e->running || !e->handle) continue;
        const auto& p = e->handle.promise();
        // The tolerance absorbs float waits and summed frame times, so a wait
        // that ends on a frame boundary ends in that frame and not the next.
        if (p.resume_at > now + kClockTolerance || p.suspended_frame >= frame) continue;
        // Hiding an object does not pause its sequences: only its destruction
        // or the end of its scene stops them.
        const auto owner = e->owner.lock();
        if (!owner || !owner->exists()) {
            kill(*e);
            continue;
        }
        run_step(*e);
    }
}

double SequenceScheduler::next_resume() const {
    double next = std::numeric_limits<double>::infinity();
    for (const auto& e : entries_) {
        if (!e->dead && !e->running && e->handle) next = std::min(next, e->handle.promise().resume_at);
    }
    return next;
}

void SequenceScheduler::reclaim() {
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->dead && !e->running; });
}

}  // namespace bankshot::engine
