#include "app/data_dir_lock.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "engine/file_io.hpp"

namespace bankshot::app {

namespace {

// Without the lock a second game could run on the directory and overwrite
// this one's progress, so the game does not run on it.
std::string cannot_lock(const std::string& dir, const std::string& file, int err) {
    return "cannot lock the data directory " + dir + " (" + file + ": " + std::strerror(err) +
           "), so the game does not run on it: another copy could overwrite its progress; "
           "put that right or give another --data-dir";
}

constexpr const char* kWindowMark = "window";
volatile std::sig_atomic_t show_requested = 0;

void on_show_request(int) { show_requested = 1; }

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
        why = cannot_lock(dir, file, errno);
        return false;
    }
    // The kernel lets go of it however the process ends, a kill included.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EWOULDBLOCK) {
            // "PID\n", then "window\n" once the holder's window is open.
            char text[64] = {};
            const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
            std::string holder(text, n > 0 ? static_cast<std::size_t>(n) : 0);
            const auto newline = holder.find('\n');
            holder_has_window_ = newline != std::string::npos && holder.compare(newline + 1, std::string::npos,
                                                                                 std::string(kWindowMark) + "\n") == 0;
            holder = holder.substr(0, newline);
            while (!holder.empty() && holder.back() == ' ') holder.pop_back();
            char* end = nullptr;
            holder_ = holder.empty() ? 0 : std::strtol(holder.c_str(), &end, 10);
            if (!end || *end != '\0' || holder_ <= 1) {
                holder_ = 0;
                holder_has_window_ = false;
            }
            ::close(fd);
            why = "the game is already running with the data directory " + dir +
                  (holder.empty() ? std::string() : " (process " + holder + ")") +
                  "; close it first, or give this one another --data-dir";
            return false;
        }
        why = cannot_lock(dir, file, err);
        ::close(fd);
        return false;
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

void DataDirLock::announce_window() {
    if (fd_ < 0) return;
    // Heard before it is announced: the signal's own default would end the game.
    struct sigaction action {};
    action.sa_handler = on_show_request;
    sigemptyset(&action.sa_mask);
    if (::sigaction(SIGUSR1, &action, nullptr) != 0) return;
    const std::string text = std::to_string(::getpid()) + "\n" + kWindowMark + "\n";
    if (::pwrite(fd_, text.data(), text.size(), 0) < 0 || ::ftruncate(fd_, static_cast<off_t>(text.size())) != 0) {
        // The next launch then only says that the game runs.
    }
}

bool DataDirLock::ask_holder_to_show() const {
    return holder_has_window_ && holder_ > 1 && ::kill(static_cast<pid_t>(holder_), SIGUSR1) == 0;
}

bool DataDirLock::take_show_request() {
    if (!show_requested) return false;
    show_requested = 0;
    return true;
}

}  // namespace bankshot::app
