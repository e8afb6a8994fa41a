// Plays the game from a script: one command a line, one JSON line per result.
// End-to-end tests, bots and the level checker play through this; it only
// does what a player or the platform could do.
#pragma once

#include <cstddef>
#include <cstdio>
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

    // Runs commands until the end of input, the first failing command or a
    // quit of the game. 0 for a clean run, 1 after a failed command.
    // `first_line`: the number of the first line read, when lines came before.
    int run(std::FILE* in, long long first_line = 1);

    // One line of script. Prints its result (nothing for blanks and
    // comments); false when the command failed.
    bool execute(const std::string& line);

    // Frames run so far, in 1/60 s steps of unscaled time.
    long long frames_run() const { return frames_run_; }

    enum class LineRead { Line, End, TooLong };
    // One line without its newline, at most kMaxLineBytes long.
    static LineRead read_line(std::FILE* in, std::string& line);
    // What run() prints for an overlong line.
    static std::string too_long(long long line_number);

private:
    void frame();
    engine::Engine& engine_;
    engine::TextOut& out_;
    headless::HeadlessBackend* backend_;
    long long frames_run_ = 0;
};

}  // namespace bankshot::app
