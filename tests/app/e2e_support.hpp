// End-to-end runs of the real program: a script's commands paired with the
// JSON lines they printed and the frame at which each was printed, grouped
// by the "## heading" comment lines of the script. An interactive session
// drives the program a command at a time where a script cannot know its
// next step in advance (catching coins that fall at random places).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "app/app_support.hpp"
#include "app/game_process.hpp"
#include "support/lines.hpp"

namespace bankshot::testing {

inline fs::path e2e_content() { return fs::path(BANKSHOT_TEST_DATA_DIR) / "e2e"; }

// One command of a script and what it printed.
struct Step {
    std::string section;  // the last "## heading" above the command
    std::string command;
    nlohmann::json reply;
    long long frame = 0;  // frames run since the start, this command's included
};

// The command that a script line sends, or nothing for blank and comment
// lines, by the driver's rule: a word that begins with '#' starts a comment.
inline std::optional<std::string> command_of(const std::string& line) {
    std::string s = line;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) {
            s.resize(i);
            break;
        }
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::nullopt;
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

inline std::optional<std::string> heading_of(const std::string& line) {
    if (line.rfind("## ", 0) != 0) return std::nullopt;
    return line.substr(3);
}

inline long long frames_of(const nlohmann::json& reply) {
    return reply.contains("frames") ? reply["frames"].get<long long>() : 0;
}

class Steps {
public:
    Steps() = default;
    explicit Steps(std::vector<Step> steps) : steps_(std::move(steps)) {}

    // Pairs each command of `script` with its reply, in order; stops where the
    // replies stop (a failed command ends a run).
    static Steps pair(const std::string& script, const std::vector<nlohmann::json>& replies) {
        std::vector<Step> out;
        std::istringstream in(script);
        std::string section;
        long long frame = 0;
        std::size_t next = 0;
        for (std::string line; std::getline(in, line) && next < replies.size();) {
            if (auto h = heading_of(line)) section = *h;
            const auto cmd = command_of(line);
            if (!cmd) continue;
            frame += frames_of(replies[next]);
            out.push_back({section, *cmd, replies[next], frame});
            ++next;
        }
        return Steps(std::move(out));
    }

    // The steps under one heading. An unknown heading fails the test.
    Steps in(const std::string& section) const {
        std::vector<Step> out;
        for (auto& s : steps_)
            if (s.section == section) out.push_back(s);
        if (out.empty()) ADD_FAILURE() << "no commands ran under the heading \"" << section << "\"";
        return Steps(std::move(out));
    }

    std::vector<Step> of(const std::string& command) const {
        std::vector<Step> out;
        for (auto& s : steps_)
            if (s.command == command) out.push_back(s);
        return out;
    }

    // The reply of the n-th run of `command`; an empty object (and a failure)
    // when it did not run that often.
    nlohmann::json reply(const std::string& command, std::size_t nth = 0) const {
        const auto found = of(command);
        if (nth >= found.size()) {
            ADD_FAILURE() << "\"" << command << "\" ran " << found.size() << " times, wanted run " << nth + 1;
            return nlohmann::json::object();
        }
        return found[nth].reply;
    }
    Step step(const std::string& command, std::size_t nth = 0) const {
        const auto found = of(command);
        if (nth >= found.size()) {
            ADD_FAILURE() << "\"" << command << "\" ran " << found.size() << " times, wanted run " << nth + 1;
            return {};
        }
        return found[nth];
    }

    // The frame of the first reply of `command` that satisfies `pred`, or -1.
    long long first_frame(const std::string& command, const std::function<bool(const nlohmann::json&)>& pred) const {
        for (auto& s : steps_)
            if (s.command == command && pred(s.reply)) return s.frame;
        return -1;
    }

    int count(const std::string& command, std::size_t nth = 0) const {
        const auto r = reply(command, nth);
        return r.contains("count") ? r["count"].get<int>() : -1;
    }
    std::string text(const std::string& command, std::size_t nth = 0) const {
        const auto r = reply(command, nth);
        return r.contains("text") ? r["text"].get<std::string>() : std::string("<no text>");
    }

private:
    std::vector<Step> steps_;
};

inline auto count_is(int n) {
    return [n](const nlohmann::json& r) { return r.contains("count") && r["count"] == n; };
}
inline auto text_is(const std::string& t) {
    return [t](const nlohmann::json& r) { return r.contains("text") && r["text"] == t; };
}
inline auto scene_is(int n) {
    return [n](const nlohmann::json& r) { return r.contains("scene") && r["scene"] == n; };
}

// The debug log lines of every `log` command of `steps`, in order.
inline std::vector<std::string> log_lines(const Steps& steps) {
    std::vector<std::string> out;
    for (auto& s : steps.of("log"))
        for (auto& l : s.reply["log"]) out.push_back(l.get<std::string>());
    return out;
}

struct ScriptRun {
    RunResult result;
    Steps steps;
    std::string transcript() const { return result.out + result.err; }
};

// Plays tests/app/scripts/`name` headless from `scene` with `content` and
// the data directory `data`.
inline ScriptRun play_script(const std::string& name, const fs::path& content, int scene, const fs::path& data,
                             const std::vector<std::string>& extra = {}) {
    const fs::path file = app_script(name);
    const std::string script = slurp(file);
    if (script.empty()) ADD_FAILURE() << "no script " << file;
    ScriptRun run;
    run.result = run_script_file(name, content, scene, data, extra);
    run.steps = Steps::pair(script, run.result.lines());
    return run;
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
        steps_.push_back({section_, command, j, frame_});
        return j;
    }

    // Sends every command of tests/app/scripts/`name`; returns the steps of
    // this script alone.
    Steps play(const std::string& name) {
        const std::string script = slurp(app_script(name));
        if (script.empty()) ADD_FAILURE() << "no script " << name;
        const std::size_t first = steps_.size();
        std::istringstream in(script);
        for (std::string line; std::getline(in, line);) {
            if (auto h = heading_of(line)) section_ = *h;
            if (auto cmd = command_of(line)) {
                send(*cmd);
                if (!alive()) break;
            }
        }
        return Steps(std::vector<Step>(steps_.begin() + long(first), steps_.end()));
    }

    void section(const std::string& name) { section_ = name; }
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
    std::string section_;
    std::string transcript_;
    long long frame_ = 0;
    std::vector<Step> steps_;
};

}  // namespace bankshot::testing
