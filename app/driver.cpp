// Reads a script: its lines, comments, `repeat` blocks and `call`ed fragments;
// each command line goes to its entry in the table of commands.
#include "app/driver.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "app/driver_script.hpp"
#include "engine/engine.hpp"
#include "engine/file_io.hpp"

namespace bankshot::app {

using namespace script;

namespace {

// A '#' at the start of a word begins a comment.
std::string strip_comment(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
    return s;
}

// Adds the keys take_unsaved reports, each once in first-seen order. With none, the reply stays as
// it was, so it gains no `saved` field.
void note_unsaved(engine::Engine& engine, json& reply) {
    auto unsaved = engine.prefs().take_unsaved();
    if (unsaved.keys.empty()) return;
    json keys = json::array();
    for (const auto& k : unsaved.keys)
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    reply["saved"] = false;
    reply["not_saved"] = keys;
    reply["why"] = unsaved.why;
}


constexpr long long kMaxRepeats = 1000000;
// Fragments calling fragments: deep enough for any script, short of a loop.
constexpr int kMaxCallDepth = 16;

}  // namespace

void ScriptDriver::State::frame() {
    if (before_frame) before_frame();
    engine.frame(kFrame);
    ++frames;
}

void ScriptDriver::State::print(json reply) {
    note_unsaved(engine, reply);
    out.write(dump(reply) + '\n');
}

// Detail is written last, so a `line` or `file` key in it replaces the one from the place. Returns
// false so that feed and call can pass it straight on.
bool ScriptDriver::State::refuse(const Place& at, const CommandError& e) {
    json error{{"error", e.message}};
    if (at.line > 0) error["line"] = at.line;
    if (!at.file.empty()) error["file"] = at.file;
    for (const auto& [key, value] : e.detail.items()) error[key] = value;
    print(std::move(error));
    return false;
}

// While a block is open, lines are only collected; otherwise they run at once. play_repeat and
// call feed their lines back in here, so nesting is recursion.
bool ScriptDriver::State::feed(const ScriptLine& line) {
    const std::string text = trim(line.text);
    if (text.empty() || text[0] == '#') return true;
    const Words w(trim(strip_comment(text)));
    if (w.size() == 0) return true;
    if (open) {
        if (w[0] == "repeat") ++open->depth;
        // With repeat, repeat, end, end, the inner repeat lifts depth to 1; the first end finds 1,
        // lowers it to 0 and is stored; the second finds 0 and closes the block.
        if (w[0] == "end" && open->depth-- == 0) {
            // The block leaves `open` before it plays: its lines come back through feed, which
            // would otherwise store them again instead of running them.
            const Open block = std::move(*open);
            open.reset();
            return play_repeat(block);
        }
        // Kept unchecked with its own place: a bad command shows up only when played, under its
        // original line, and not at all under repeat 0.
        open->body.push_back(line);
        return true;
    }
    try {
        if (w[0] == "repeat") {
            begin_repeat(w, line.at);
            return true;
        }
        if (w[0] == "end") fail("end with no repeat open");
        if (w[0] == "call") return call(w, line.at);
        const Command* command = find_command(w[0]);
        if (!command) fail("unknown command \"" + w[0] + "\"");
        // Unlike `w`, this keeps the blanks and a trailing comment; only the line end goes.
        std::string verbatim = line.text;
        while (!verbatim.empty() && (verbatim.back() == '\r' || verbatim.back() == '\n')) verbatim.pop_back();
        json reply = command->run(*this, Args{w, Words(verbatim)});
        // Copied before print, so `last` lacks the fields note_unsaved adds; a command that throws
        // leaves the former reply in place.
        if (command->checked) last = reply;
        print(std::move(reply));
        return true;
    } catch (const CommandError& e) {
        return refuse(line.at, e);
    }
}

void ScriptDriver::State::begin_repeat(const Words& w, const Place& at) {
    want(w, 2, 2, "repeat N");
    open = Open{parse_integer(w[1], "N", 0, kMaxRepeats), at, {}, 0};
}

bool ScriptDriver::State::play_repeat(const Open& block) {
    for (long long i = 0; i < block.times; ++i) {
        for (const ScriptLine& line : block.body) {
            if (!feed(line)) return false;
            // A quit ends the block as a success, even in the middle of a pass.
            if (engine.quit_requested()) return true;
        }
    }
    return true;
}

// Reads the whole fragment and closes it before its first line runs, so nested calls hold no files
// open and an overlong line stops it before a command has played.
bool ScriptDriver::State::call(const Words& w, const Place& at) {
    want(w, 2, 100, "call FILE");
    // The main script runs with `calls` at 0, so 16 nested calls pass and the 17th fails.
    if (calls >= kMaxCallDepth) fail("calls nest more than " + std::to_string(kMaxCallDepth) + " deep");
    const std::string file = engine::join_path(at.file.empty() ? script_dir : engine::parent_path(at.file),
                                               trim(w.rest_after(0)));
    // On Linux fopen can open a directory for reading; the reads then fail, and read_line would
    // take it for an empty file.
    std::FILE* in = engine::is_directory(file) ? nullptr : std::fopen(file.c_str(), "re");
    if (!in) fail("cannot read " + file + ": " + (engine::is_directory(file) ? "it is a directory" : std::strerror(errno)));
    std::vector<ScriptLine> lines;
    for (long long n = 1;; ++n) {
        std::string text;
        const LineRead got = read_line(in, text);
        if (got == LineRead::End) break;
        if (got == LineRead::TooLong) {
            std::fclose(in);
            // Refused here, not thrown: feed would report a throw under the line of the `call`.
            return refuse({file, n}, {"line " + std::to_string(n) + " is longer than " +
                                      std::to_string(kMaxLineBytes) + " bytes"});
        }
        lines.push_back({std::move(text), {file, n}});
    }
    std::fclose(in);
    ++calls;
    bool ok = true;
    for (const ScriptLine& line : lines) {
        ok = feed(line);
        if (!ok || engine.quit_requested()) break;
    }
    --calls;
    // feed makes no call while a block is open, so this one began in this fragment.
    if (ok && open) {
        // A repeat ends in the file that began it.
        const Place begun = open->at;
        open.reset();
        return refuse(begun, {"repeat has no end in " + file});
    }
    return ok;
}

ScriptDriver::ScriptDriver(engine::Engine& engine, engine::TextOut& out, headless::HeadlessBackend* backend)
    : state_(std::make_unique<State>(engine, out, backend)) {}

ScriptDriver::~ScriptDriver() = default;

void ScriptDriver::set_before_frame(std::function<void()> hook) { state_->before_frame = std::move(hook); }

void ScriptDriver::set_script(const std::string& file) {
    state_->script_dir = file.empty() || file == "-" ? std::string() : engine::parent_path(file);
}

long long ScriptDriver::frames_run() const { return state_->frames; }

std::string ScriptDriver::too_long(long long number) {
    return dump(json{{"error", "line " + std::to_string(number) + " is longer than " + std::to_string(kMaxLineBytes) +
                                   " bytes"},
                     {"line", number}});
}

int ScriptDriver::run(std::FILE* in, long long first_line) {
    std::string line;
    for (long long number = first_line;; ++number) {
        const LineRead got = read_line(in, line);
        if (got == LineRead::End) break;
        if (got == LineRead::TooLong) {
            state_->out.write(too_long(number) + '\n');
            return 1;
        }
        if (!execute(line, number)) return 1;
        if (state_->engine.quit_requested()) return 0;
    }
    return finish() ? 0 : 1;
}

// The newline is tested before the length, so a line of exactly kMaxLineBytes passes. After
// TooLong the rest of the line is still in the stream, so callers stop there.
ScriptDriver::LineRead ScriptDriver::read_line(std::FILE* in, std::string& line) {
    line.clear();
    if (!in) return LineRead::End;
    for (;;) {
        const int c = std::getc(in);
        if (c == EOF) return line.empty() ? LineRead::End : LineRead::Line;
        if (c == '\n') return LineRead::Line;
        // Refused before it is kept: a stream with no newline (a device, a
        // binary file) must not take the memory with it.
        if (line.size() == kMaxLineBytes) return LineRead::TooLong;
        line.push_back(static_cast<char>(c));
    }
}

// The empty file name makes `call` look in script_dir and keeps `file` out of errors.
bool ScriptDriver::execute(const std::string& line, long long number) { return state_->feed({line, {{}, number}}); }

bool ScriptDriver::finish() {
    if (!state_->open) return true;
    // Copied first, as reset destroys the block; a second finish then returns true.
    const Place begun = state_->open->at;
    state_->open.reset();
    return state_->refuse(begun, {"repeat has no end"});
}

}  // namespace bankshot::app
