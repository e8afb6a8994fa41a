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
    // a message for the player, when another game holds it or when it cannot
    // be taken at all (then nothing keeps a second game off the directory).
    bool acquire(const std::string& dir, std::string& why);

    // The holder, once its window is open: a later launch may ask it to
    // bring that window to the front (a signal, which the holder now hears).
    void announce_window();
    // After a failed acquire: asks the game that holds the directory to show
    // its window, if it has one. True when asked.
    bool ask_holder_to_show() const;
    // True once since another launch asked this game to show its window.
    static bool take_show_request();

private:
    int fd_ = -1;
    long holder_ = 0;             // the process holding the lock, when it said
    bool holder_has_window_ = false;
};

}  // namespace bankshot::app
