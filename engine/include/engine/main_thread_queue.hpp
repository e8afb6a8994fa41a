// Work handed to the game thread from anywhere (ad network events, timers).
// The engine drains it at the start of every frame, on the game thread.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace bankshot::engine {

class MainThreadQueue {
public:
    void post(std::function<void()> task) {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }

    // Runs what was posted before the call; tasks posted while running wait
    // for the next drain.
    void drain() {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex_);
            batch.swap(tasks_);
        }
        for (auto& t : batch) t();
    }

    bool empty() {
        std::lock_guard lock(mutex_);
        return tasks_.empty();
    }

    void clear() {
        std::lock_guard lock(mutex_);
        tasks_.clear();
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

}  // namespace bankshot::engine
