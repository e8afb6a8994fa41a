// One game per data directory. Each game reads the store once at start, so
// a second one on the same directory would overwrite the first one's progress.
#pragma once

#include <string>

namespace bankshot::app {

class DataDirLock {
public:
    static constexpr const char* kFileName = "bankshot.lock";

    DataDirLock() = default;
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    // Takes the lock on `dir` for as long as this object lives. False, with
    // a message for the player, when another game holds it.
    bool acquire(const std::string& dir, std::string& why);

private:
    int fd_ = -1;
};

}  // namespace bankshot::app
