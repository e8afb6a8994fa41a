// The real program driven a command at a time, for what a script's own
// `expect` cannot say: how many frames lie between two things (played frame
// by frame until each shows), or a next step that depends on what came
// (catching coins that fall at random places).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "app/app_support.hpp"
#include "app/game_process.hpp"
#include "support/lines.hpp"

namespace bankshot::testing {

inline fs::path e2e_content() { return fs::path(BANKSHOT_TEST_DATA_DIR) / "e2e"; }

inline long long frames_of(const nlohmann::json& reply) {
    return reply.contains("frames") ? reply["frames"].get<long long>() : 0;
}

// The program driven one command at a time through its standard input.
class Session {
public:
    explicit Session(const std::vector<std::string>& args) {
        pid_ = spawn_bankshot(args, (io_ / "err").string(), to_, from_);
        if (pid_ < 0) ADD_FAILURE() << "cannot start the program";
        ::signal(SIGPIPE, SIG_IGN);
    }
    ~Session() {
        if (pid_ > 0) finish();
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sends one command and returns its reply; an empty object, and a
    // failure, if the program gave none.
    nlohmann::json send(const std::string& command) {
        transcript_ += "> " + command + "\n";
        const std::string line = command + "\n";
        if (to_ < 0 || ::write(to_, line.data(), line.size()) != ssize_t(line.size())) {
            ADD_FAILURE() << "the program is not listening\n" << transcript();
            return nlohmann::json::object();
        }
        std::string reply;
        if (!read_line(&reply)) {
            ADD_FAILURE() << "no reply to \"" << command << "\"\n" << transcript();
            return nlohmann::json::object();
        }
        transcript_ += reply + "\n";
        auto j = nlohmann::json::parse(reply, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            ADD_FAILURE() << "not a JSON object line: " << reply;
            return nlohmann::json::object();
        }
        if (j.contains("error")) ADD_FAILURE() << "\"" << command << "\" failed\n" << transcript();
        frame_ += frames_of(j);
        return j;
    }

    // Plays tests/app/scripts/`name` (or a file) with `call`, its own
    // `expect`s checking it; false (and a failure) when a command of it failed.
    bool play(const std::string& name) { return play_file(app_script(name)); }
    bool play_file(const fs::path& file) {
        const std::string name = file.filename().string();
        const std::string line = "call " + file.string() + "\nprefs get " + kPlayed + "\n";
        transcript_ += "> call " + name + "\n";
        if (to_ < 0 || ::write(to_, line.data(), line.size()) != ssize_t(line.size())) {
            ADD_FAILURE() << "the program is not listening\n" << transcript();
            return false;
        }
        for (std::string reply; read_line(&reply);) {
            transcript_ += reply + "\n";
            const auto j = nlohmann::json::parse(reply, nullptr, false);
            if (j.is_object() && j.contains("error")) {
                ADD_FAILURE() << name << " failed\n" << transcript();
                return false;
            }
            frame_ += frames_of(j);
            if (j.is_object() && j.value("key", "") == kPlayed) return true;
        }
        ADD_FAILURE() << name << " did not play to its end\n" << transcript();
        return false;
    }

    // Plays a frame at a time until `command` replies with `field` equal to
    // `value`; the frame it first did, or -1 (and a failure) after `limit` frames.
    long long frame_when(const std::string& command, const std::string& field, const nlohmann::json& value,
                         int limit = 300) {
        for (int i = 0; i < limit; ++i) {
            send("frames 1");
            const nlohmann::json r = send(command);
            if (r.contains(field) && r[field] == value) return frame_;
        }
        ADD_FAILURE() << command << " never gave " << field << " " << value << " in " << limit << " frames\n"
                      << transcript();
        return -1;
    }

    // Frames played so far.
    long long frame() const { return frame_; }
    bool alive() const { return from_ >= 0; }

    // Ends the input and waits for the program; its exit code.
    int finish() {
        if (to_ >= 0) ::close(to_);
        to_ = -1;
        if (from_ >= 0) ::close(from_);
        from_ = -1;
        int status = 0;
        if (pid_ > 0) {
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
            exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return exit_code_;
    }

    std::string transcript() const { return transcript_ + slurp(io_ / "err"); }

private:
    bool read_line(std::string* line) {
        for (;;) {
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                *line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return true;
            }
            if (from_ < 0) return false;
            pollfd p{from_, POLLIN, 0};
            // A reply comes within moments; a minute means the program hangs.
            const int ready = ::poll(&p, 1, 60000);
            if (ready <= 0) return false;
            char chunk[4096];
            const ssize_t n = ::read(from_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ::close(from_);
                from_ = -1;
                return false;
            }
            buffer_.append(chunk, std::size_t(n));
        }
    }

    TempDir io_;
    pid_t pid_ = -1;
    int to_ = -1;
    int from_ = -1;
    int exit_code_ = -1;
    std::string buffer_;
    std::string transcript_;
    long long frame_ = 0;
    static constexpr const char* kPlayed = "played-to-the-end";
};

}  // namespace bankshot::testing
