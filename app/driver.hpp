// Plays the game from a script: one command a line, one JSON line per result.
// End-to-end tests, bots and the level checker play through this; it only
// does what a player or the platform could do.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace bankshot::engine {
class Engine;
class TextOut;
}
namespace bankshot::headless {
class HeadlessBackend;
}

namespace bankshot::app {

class ScriptDriver {
public:
    static constexpr double kFrame = 1.0 / 60.0;
    // A longer script line is refused, and ends the run like a failed command.
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;

    // `backend`, when given, answers `sounds` and `vibrations`.
    ScriptDriver(engine::Engine& engine, engine::TextOut& out, headless::HeadlessBackend* backend = nullptr);
    ~ScriptDriver();
    ScriptDriver(const ScriptDriver&) = delete;
    ScriptDriver& operator=(const ScriptDriver&) = delete;

    // The script being played, which `call` finds its fragments beside;
    // "-" (standard input) or none: the working directory.
    void set_script(const std::string& file);
    // Called before every frame the script runs: a window follows its resizes.
    void set_before_frame(std::function<void()> hook);

    // Runs commands until the end of input, the first failing command or a
    // quit of the game. 0 for a clean run, 1 after a failed command or a
    // `repeat` left open. `first_line`: the number of the first line read,
    // when lines came before.
    int run(std::FILE* in, long long first_line = 1);

    // One line of script. Prints its result (nothing for blanks, comments
    // and the lines of a `repeat` still being read); false when the command
    // failed. `number` is its line in the script, which an error names (0:
    // it came from no file).
    bool execute(const std::string& line, long long number = 0);
    // At the end of a script: false, with the error printed, while a
    // `repeat` waits for its `end`.
    bool finish();

    // Frames run so far, in 1/60 s steps of unscaled time.
    long long frames_run() const;

    enum class LineRead { Line, End, TooLong };
    // One line without its newline, at most kMaxLineBytes long.
    static LineRead read_line(std::FILE* in, std::string& line);
    // What run() prints for an overlong line.
    static std::string too_long(long long line_number);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace bankshot::app
