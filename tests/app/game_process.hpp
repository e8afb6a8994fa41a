// The real program running beside the test, talked to through pipes: for
// tests that act while it plays (a second copy, a kill at any moment).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace bankshot::testing {

// Starts the program with `args`, its standard input and output on pipes
// (`to` and `from`) and its standard error in `err_file`; -1 if it could not.
inline pid_t spawn_bankshot(const std::vector<std::string>& args, const std::string& err_file, int& to, int& from) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return -1;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) ::dup2(err, 2);
        std::vector<std::string> all = {BANKSHOT_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(BANKSHOT_BINARY, argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to = in[1];
    from = out[0];
    return pid;
}

class GameProcess {
public:
    // Starts the program with `args`; its standard error goes to `err_file`.
    GameProcess(const std::vector<std::string>& args, const std::string& err_file) {
        pid_ = spawn_bankshot(args, err_file, in_, out_);
    }
    ~GameProcess() {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        close_input();
        if (out_ >= 0) ::close(out_);
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool started() const { return pid_ > 0; }

    void send(const std::string& text) {
        for (std::size_t done = 0; in_ >= 0 && done < text.size();) {
            const ssize_t n = ::write(in_, text.data() + done, text.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
    void close_input() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }

    // The next line the program printed, waiting at most `seconds`; none at
    // the end of its output or when the time is up.
    std::optional<std::string> read_line(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || eof_) return std::nullopt;
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buf[4096];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) eof_ = true;
            else buffer_.append(buf, static_cast<std::size_t>(n));
        }
    }

    // True once the program's output has ended (it exited or was killed).
    bool ended() const { return eof_ && buffer_.empty(); }

    void kill(int signal) { ::kill(pid_, signal); }

    // Its exit code, or 128 + the signal that ended it.
    int wait() {
        if (waited_) return status_;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        waited_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
    bool eof_ = false;
    bool waited_ = false;
    int status_ = -1;
};

}  // namespace bankshot::testing
