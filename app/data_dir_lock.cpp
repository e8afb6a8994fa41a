#include "app/data_dir_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/file_io.hpp"

namespace bankshot::app {

namespace {

void warn_unlocked(const std::string& file, int err) {
    engine::standard_error().write("bankshot: warning: cannot lock the data directory (" + file + ": " +
                                   std::strerror(err) + "); another copy of the game could overwrite this one's progress\n");
}

}  // namespace

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool DataDirLock::acquire(const std::string& dir, std::string& why) {
    const std::string file = engine::join_path(dir, kFileName);
    // Not inherited by what the game starts (a browser for the store page):
    // the lock ends with this process.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        warn_unlocked(file, errno);
        return true;
    }
    // The kernel lets go of it however the process ends, a kill included.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            char pid[32] = {};
            const ssize_t n = ::pread(fd, pid, sizeof pid - 1, 0);
            std::string holder(pid, n > 0 ? static_cast<std::size_t>(n) : 0);
            while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
            ::close(fd);
            why = "the game is already running with the data directory " + dir +
                  (holder.empty() ? std::string() : " (process " + holder + ")") +
                  "; close it first, or give this one another --data-dir";
            return false;
        }
        warn_unlocked(file, err);
        ::close(fd);
        return true;
    }
    // Written over the last one and cut to its length: emptying the file
    // first would free its block and take a new one, which costs more than
    // the rest of the lock.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::pwrite(fd, pid.data(), pid.size(), 0) < 0 || ::ftruncate(fd, static_cast<off_t>(pid.size())) != 0) {
        // Only the message of a second game is poorer without it.
    }
    fd_ = fd;
    return true;
}

}  // namespace bankshot::app
