// What the script driver's two halves share: the words of a line, the state
// of a script being played, and the table of commands that act on it.
// driver.cpp reads lines, repeats and calls; driver_commands.cpp carries
// out each command.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver.hpp"

namespace bankshot::engine {
class Engine;
class TextOut;
}

namespace bankshot::app {

namespace script {

// Keys print in the order they are set, so replies read as documented.
using json = nlohmann::ordered_json;

// A command that cannot be carried out; its message becomes {"error": ...},
// followed by where it stands and whatever else tells what went wrong.
struct CommandError {
    std::string message;
    json detail = json::object();
};

[[noreturn]] inline void fail(const std::string& message, json detail = json::object()) {
    throw CommandError{message, std::move(detail)};
}

std::string trim(const std::string& s);
// Text from the game may hold bytes that are not UTF-8; they must not end the run.
std::string dump(const json& j);
long long parse_integer(const std::string& s, const char* what, long long min, long long max);

// A line split into words, with the raw text after each word kept for
// commands whose last argument is the rest of the line.
struct Words {
    std::vector<std::string> w;
    std::vector<std::size_t> end;  // offset just past each word
    std::string line;

    explicit Words(const std::string& text) : line(text) {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
            if (i >= line.size()) break;
            std::size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
            w.push_back(line.substr(i, j - i));
            end.push_back(j);
            i = j;
        }
    }
    std::size_t size() const { return w.size(); }
    const std::string& operator[](std::size_t i) const { return w[i]; }
    // Everything after word `i`, without the one blank that separates it.
    std::string rest_after(std::size_t i) const {
        std::size_t p = end[i];
        if (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        std::string r = line.substr(p);
        while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
        return r;
    }
};

void want(const Words& w, std::size_t min, std::size_t max, const char* usage);

// Where a script line stands: its file (empty for the script being played)
// and its number there (0 for none).
struct Place {
    std::string file;
    long long line = 0;
};

struct ScriptLine {
    std::string text;
    Place at;
};

}  // namespace script

struct ScriptDriver::State {
    using json = script::json;
    using Place = script::Place;
    using ScriptLine = script::ScriptLine;
    using Words = script::Words;
    using CommandError = script::CommandError;

    State(engine::Engine& e, engine::TextOut& o, headless::HeadlessBackend* b) : engine(e), out(o), backend(b) {}
    engine::Engine& engine;
    engine::TextOut& out;
    headless::HeadlessBackend* backend;
    long long frames = 0;
    std::string script_dir;  // where the script's own `call`s look
    std::optional<json> last;  // the reply `expect` looks at
    // A `repeat` whose lines are being read, up to its `end`.
    struct Open {
        long long times = 0;
        Place at;
        std::vector<ScriptLine> body;
        int depth = 0;  // repeats opened inside it and not yet ended
    };
    std::optional<Open> open;
    int calls = 0;  // fragments being played, one inside another

    std::function<void()> before_frame;

    void frame();
    void print(json reply);
    bool refuse(const Place& at, const CommandError& e);
    bool feed(const ScriptLine& line);
    void begin_repeat(const Words& w, const Place& at);
    bool play_repeat(const Open& block);
    bool call(const Words& w, const Place& at);
};

namespace script {

using State = ScriptDriver::State;

// What one command is given: its words after the comment rule, and those
// of the raw line for a value that may hold '#'.
struct Args {
    const Words& w;
    const Words& all;
};

struct Command {
    std::string_view name;
    json (*run)(State&, const Args&);
    bool checked = true;  // its reply is the one a following `expect` looks at
};

// The command of that name; nullptr for none.
const Command* find_command(std::string_view name);

}  // namespace script

}  // namespace bankshot::app
