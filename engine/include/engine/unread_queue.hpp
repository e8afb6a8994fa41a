// What a reader (the driver, a test) has not taken yet, bounded: a session
// that nobody drains (the window) keeps the newest entries only.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

namespace bankshot::engine {

template <class T>
class UnreadQueue {
public:
    static constexpr std::size_t kDefaultCapacity = 10000;

    explicit UnreadQueue(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

    void push(T item) {
        if (capacity_ == 0) return;
        if (items_.size() == capacity_) {
            items_.pop_front();
            ++dropped_;
        }
        items_.push_back(std::move(item));
    }
    // Everything unread, oldest first; the queue is empty afterwards.
    std::vector<T> take() {
        std::vector<T> out(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
        items_.clear();
        return out;
    }
    const std::deque<T>& items() const { return items_; }
    // For a session that nobody will read: what waits goes, and nothing more is kept.
    void stop_keeping() {
        capacity_ = 0;
        items_ = {};
    }
    // Entries pushed out unread since the start.
    std::size_t dropped() const { return dropped_; }

private:
    std::deque<T> items_;
    std::size_t capacity_;
    std::size_t dropped_ = 0;
};

// What a service that keeps its entries for a reader (the log, the
// analytics) offers that reader.
template <class T>
class KeepsUnread {
public:
    // Entries since the last drain (the newest ones, if more came than are kept).
    std::vector<T> drain() { return unread_.take(); }
    // The same entries, left in place.
    const std::deque<T>& unread() const { return unread_.items(); }
    std::size_t dropped() const { return unread_.dropped(); }
    // No reader from now on (the window once a script is done): entries go
    // only where the service writes them.
    void stop_keeping_unread() { unread_.stop_keeping(); }

protected:
    UnreadQueue<T> unread_;
};

}  // namespace bankshot::engine
