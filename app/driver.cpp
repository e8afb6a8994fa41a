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

#include "backend/headless/headless_backend.hpp"
#include "engine/ad_settings.hpp"
#include "engine/analytics.hpp"
#include "engine/engine.hpp"
#include "engine/file_io.hpp"
#include "engine/key_names.hpp"
#include "engine/log.hpp"
#include "engine/sim_ads.hpp"
#include "platform/animation.hpp"
#include "platform/audio.hpp"
#include "platform/drawing.hpp"
#include "platform/physics.hpp"
#include "platform/preferences.hpp"
#include "platform/ui.hpp"

namespace bankshot::app {

namespace {

// Keys print in the order they are set, so replies read as documented.
using json = nlohmann::ordered_json;

// A command that cannot be carried out; its message becomes {"error": ...},
// followed by where it stands and whatever else tells what went wrong.
struct CommandError {
    std::string message;
    json detail = json::object();
};

[[noreturn]] void fail(const std::string& message, json detail = json::object()) {
    throw CommandError{message, std::move(detail)};
}

// Compact numbers: whole values print as integers, others rounded to 4 decimals.
json number(double v) {
    if (!std::isfinite(v)) return nullptr;
    const double r = std::round(v * 10000.0) / 10000.0;
    if (std::abs(r) < 1e15 && r == std::floor(r)) return static_cast<long long>(r);
    return r;
}

json vec(Vec2 v) { return json::array({number(v.x), number(v.y)}); }

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A '#' at the start of a word begins a comment.
std::string strip_comment(const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
    return s;
}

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

double parse_double(const std::string& s, const char* what) {
    double v = 0.0;
    if (!engine::read_decimal(s, v)) fail(std::string(what) + " must be a number, not \"" + s + "\"");
    return v;
}

long long parse_integer(const std::string& s, const char* what, long long min, long long max) {
    long long v = 0;
    const char* last = s.data() + s.size();
    auto res = std::from_chars(s.data(), last, v);
    if (s.empty() || res.ec != std::errc() || res.ptr != last)
        fail(std::string(what) + " must be a whole number, not \"" + s + "\"");
    if (v < min || v > max)
        fail(std::string(what) + " must be between " + std::to_string(min) + " and " + std::to_string(max));
    return v;
}

void want(const Words& w, std::size_t min, std::size_t max, const char* usage) {
    if (w.size() < min || w.size() > max) fail(std::string("usage: ") + usage);
}

Vec2 point(const Words& w, std::size_t at) {
    return {static_cast<float>(parse_double(w[at], "X")), static_cast<float>(parse_double(w[at + 1], "Y"))};
}

json scene_json(const engine::Engine& engine) {
    const auto info = engine.scenes().current();
    return {{"scene", info.index}, {"name", info.name}, {"timescale", number(info.time_scale)}};
}

// Text from the game may hold bytes that are not UTF-8; they must not end the run.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

json overlay_json(const engine::AdOverlay& ad) {
    if (!ad.showing) return {{"showing", false}, {"banner", ad.banner_visible}};
    return {{"showing", true},
            {"network", ad.network},
            {"format", ad.format},
            {"elapsed", number(ad.elapsed)},
            {"banner", ad.banner_visible}};
}

// A reply says so when a write made while the command ran did not reach the disk.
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

// The field of a reply that `expect` looks at: a JSON pointer ("/prefs/a.b"),
// a dotted path whose numbers index arrays ("position.1"), or "." for the
// whole reply; null when the reply has none.
const json* field_of(const json& reply, const std::string& field) {
    if (field == ".") return &reply;
    if (!field.empty() && field[0] == '/') {
        try {
            const json::json_pointer pointer(field);
            return reply.contains(pointer) ? &reply.at(pointer) : nullptr;
        } catch (const json::exception&) {
            fail("FIELD \"" + field + "\" is not a JSON pointer");
        }
    }
    const json* at = &reply;
    std::size_t from = 0;
    for (;;) {
        const std::size_t dot = std::min(field.find('.', from), field.size());
        const std::string name = field.substr(from, dot - from);
        if (at->is_object()) {
            const auto it = at->find(name);
            if (it == at->end()) return nullptr;
            at = &*it;
        } else if (at->is_array() && !name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
                   name.size() < 10) {
            const std::size_t i = std::stoul(name);
            if (i >= at->size()) return nullptr;
            at = &(*at)[i];
        } else {
            return nullptr;
        }
        if (dot == field.size()) return at;
        from = dot + 1;
    }
}

// Equal as JSON: members in any order, 5 the same as 5.0.
bool same_json(const json& a, const json& b) { return nlohmann::json::parse(dump(a)) == nlohmann::json::parse(dump(b)); }

}  // namespace

struct ScriptDriver::State {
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

    void frame() {
        if (before_frame) before_frame();
        engine.frame(kFrame);
        ++frames;
    }
    void print(json reply) {
        note_unsaved(engine, reply);
        out.write(dump(reply) + '\n');
    }
    bool refuse(const Place& at, const CommandError& e) {
        json error{{"error", e.message}};
        if (at.line > 0) error["line"] = at.line;
        if (!at.file.empty()) error["file"] = at.file;
        for (const auto& [key, value] : e.detail.items()) error[key] = value;
        print(std::move(error));
        return false;
    }
    bool feed(const ScriptLine& line);
    void begin_repeat(const Words& w, const Place& at);
    bool play_repeat(const Open& block);
    bool call(const Words& w, const Place& at);
};

namespace {

using State = ScriptDriver::State;

// What one command is given: its words after the comment rule, and those
// of the raw line for a value that may hold '#'.
struct Args {
    const Words& w;
    const Words& all;
};

json run_frames(State& s, long long n) {
    for (long long i = 0; i < n; ++i) s.frame();
    return {{"ok", true}, {"frames", n}};
}

json cmd_wait(State& s, const Args& a) {
    want(a.w, 2, 2, "wait SECONDS");
    const double seconds = parse_double(a.w[1], "SECONDS");
    if (seconds < 0 || seconds > 24 * 3600) fail("SECONDS must be between 0 and 86400");
    // Whole frames covering the time; a hair of slack for decimal input.
    return run_frames(s, static_cast<long long>(std::ceil(seconds / ScriptDriver::kFrame - 1e-6)));
}

json cmd_frames(State& s, const Args& a) {
    want(a.w, 2, 2, "frames N");
    return run_frames(s, parse_integer(a.w[1], "N", 0, 60LL * 86400));
}

json cmd_pointer(State& s, const Args& a) {
    const Words& w = a.w;
    const std::string sub = w.size() >= 2 ? w[1] : "";
    if (sub == "down") {
        want(w, 4, 4, "pointer down X Y");
        s.engine.pointer_down(point(w, 2));
    } else if (sub == "move") {
        want(w, 4, 4, "pointer move X Y");
        s.engine.pointer_move(point(w, 2));
    } else if (sub == "up") {
        want(w, 2, 2, "pointer up");
        s.engine.pointer_up();
    } else {
        fail("usage: pointer down X Y | pointer move X Y | pointer up");
    }
    return {{"ok", true}};
}

json cmd_tap(State& s, const Args& a) {
    want(a.w, 3, 3, "tap X Y");
    const long long n = s.engine.tap(point(a.w, 1), ScriptDriver::kFrame);
    s.frames += n;
    return {{"ok", true}, {"frames", n}};
}

json cmd_drag(State& s, const Args& a) {
    want(a.w, 3, 4, "drag DX DY [SECONDS]");
    const Vec2 delta = point(a.w, 1);
    const double seconds = a.w.size() == 4 ? parse_double(a.w[3], "SECONDS") : 0.2;
    if (seconds < 0 || seconds > 3600) fail("SECONDS must be between 0 and 3600");
    const Vec2 from{s.engine.screen_width() / 2.0f, s.engine.screen_height() / 2.0f};
    const long long n = s.engine.drag(from, delta, std::llround(seconds / ScriptDriver::kFrame), ScriptDriver::kFrame);
    s.frames += n;
    return {{"ok", true}, {"frames", n}};
}

json cmd_press(State& s, const Args& a) {
    want(a.w, 2, 2, "press Class.operation");
    std::string error;
    if (!s.engine.buttons().press(a.w[1], &error)) fail(error.empty() ? "cannot press " + a.w[1] : error);
    s.frame();
    return {{"ok", true}, {"frames", 1}};
}

json cmd_replay_header(State&, const Args& a) {
    fail(a.w[0] + " belongs at the top of a replay: the replay line first, then saved keys, then start");
}

json cmd_key(State& s, const Args& a) {
    const Words& w = a.w;
    want(w, 2, 3, "key NAME [down|up]");
    engine::Key key{};
    int pick = 0;
    if (!engine::parse_key(w[1], key, pick))
        fail("no key \"" + w[1] + "\": left right up down enter space escape tab backtab 1..9");
    if (w.size() == 3 && w[2] != "down" && w[2] != "up") fail("usage: key NAME [down|up]");
    if (w.size() == 3) {
        if (w[2] == "down") s.engine.key_down(key, pick);
        else s.engine.key_up(key);
        return {{"ok", true}};
    }
    s.engine.key_down(key, pick);
    s.frame();
    s.engine.key_up(key);
    s.frame();
    return {{"ok", true}, {"frames", 2}};
}

json cmd_stick(State& s, const Args& a) {
    want(a.w, 3, 3, "stick X Y");
    s.engine.aim_toward(point(a.w, 1));
    return {{"ok", true}};
}

json cmd_keys(State& s, const Args& a) {
    want(a.w, 1, 1, "keys");
    const Object focus = s.engine.keys().focused();
    return {{"aiming", s.engine.keys_aim()},
            {"aim", number(s.engine.keys().aim_degrees())},
            {"focus", focus ? json(focus.name()) : json(nullptr)}};
}

json cmd_back(State& s, const Args& a) {
    want(a.w, 1, 1, "back");
    if (!s.engine.buttons().back()) fail("nothing on this screen answers back");
    s.frame();
    return {{"ok", true}, {"frames", 1}};
}

json cmd_scene(State& s, const Args& a) {
    want(a.w, 1, 1, "scene");
    return scene_json(s.engine);
}

json cmd_load(State& s, const Args& a) {
    want(a.w, 2, 2, "load N");
    std::string error;
    const int n = static_cast<int>(parse_integer(a.w[1], "N", 0, 1000000));
    if (!s.engine.scenes().load(n, &error)) fail(error.empty() ? "no scene " + a.w[1] : error);
    return scene_json(s.engine);
}

json cmd_load_name(State& s, const Args& a) {
    want(a.w, 2, 100, "load-name NAME");
    const std::string name = trim(a.w.rest_after(0));
    std::string error;
    if (!s.engine.scenes().load(name, &error)) fail(error.empty() ? "no scene named \"" + name + "\"" : error);
    return scene_json(s.engine);
}

json cmd_object(State& s, const Args& a) {
    want(a.w, 2, 100, "object NAME|PATH");
    const std::string name = trim(a.w.rest_after(0));
    const Object o = s.engine.objects().at(name);
    if (!o) fail("no object " + std::string(name.find('/') == std::string::npos ? "named" : "at") + " \"" + name + "\"");
    json reply = {{"name", o.name()},
                  {"active", o.active_in_hierarchy()},
                  {"tag", o.tag()},
                  {"layer", o.layer()},
                  {"position", vec(o.position().xy())},
                  {"rotation", number(o.rotation())}};
    if (const Body b = o.body()) reply["velocity"] = vec(b.velocity());
    if (const Label l = o.label()) reply["text"] = l.text();
    if (const Button b = o.button()) reply["interactable"] = b.interactable();
    if (const Sprite sp = o.sprite()) reply["sprite"] = sp.enabled();
    if (const Animator an = o.animator()) reply["animator"] = an.current_state();
    if (const AudioListener l = o.listener()) reply["listener"] = l.enabled();
    return reply;
}

json cmd_count(State& s, const Args& a) {
    want(a.w, 2, 100, "count NAME");
    return {{"count", s.engine.objects().count(trim(a.w.rest_after(0)))}};
}

json cmd_sound(State& s, const Args& a) {
    want(a.w, 1, 1, "sound");
    return {{"muted", s.engine.objects().muted()}};
}

json cmd_tagged(State& s, const Args& a) {
    want(a.w, 2, 2, "tagged TAG");
    json names = json::array();
    for (const Object& o : s.engine.objects().tagged(a.w[1])) names.push_back(o.name());
    return {{"tagged", names}};
}

json cmd_prefs(State& s, const Args& a) {
    const Words& w = a.w;
    const std::string sub = w.size() >= 2 ? w[1] : "";
    engine::SavedPreferences& prefs = s.engine.prefs();
    if (sub == "get") {
        want(w, 3, 3, "prefs get KEY");
        return {{"key", w[2]}, {"int", prefs.get_int(w[2])}, {"string", prefs.get_string(w[2])}};
    }
    if (sub == "set-int") {
        want(w, 4, 4, "prefs set-int KEY VALUE");
        const auto v = parse_integer(w[3], "VALUE", std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
        prefs.set_int(w[2], static_cast<std::int32_t>(v));
        return {{"ok", true}};
    }
    if (sub == "set-string") {
        // The value is the rest of the raw line: '#' and blanks belong to it.
        if (a.all.size() < 3) fail("usage: prefs set-string KEY VALUE");
        prefs.set_string(a.all[2], a.all.size() >= 4 ? a.all.rest_after(2) : std::string());
        return {{"ok", true}};
    }
    if (sub == "dump") {
        want(w, 2, 2, "prefs dump");
        json all_prefs = json::object();
        for (const auto& [key, e] : prefs.entries()) {
            if (e.is_int) all_prefs[key] = e.i;
            else all_prefs[key] = e.s;
        }
        return {{"prefs", all_prefs}};
    }
    fail("usage: prefs get KEY | prefs set-int KEY VALUE | prefs set-string KEY VALUE | prefs dump");
}

json cmd_events(State& s, const Args& a) {
    want(a.w, 1, 1, "events");
    json names = json::array();
    for (const auto& e : s.engine.analytics().drain()) names.push_back(e.name);
    return {{"events", names}};
}

json cmd_log(State& s, const Args& a) {
    want(a.w, 1, 1, "log");
    json lines = json::array();
    for (const auto& l : s.engine.log().drain()) lines.push_back(l.warning ? "warning: " + l.text : l.text);
    return {{"log", lines}};
}

json cmd_ads(State& s, const Args& a) {
    want(a.w, 2, 2, "ads primary=fill|nofill,secondary=fill|nofill,delay=SECONDS");
    std::string error;
    auto settings = engine::AdSettings::parse(a.w[1], s.engine.ads().settings(), &error);
    if (!settings) fail(error);
    s.engine.ads().set_settings(*settings);
    return {{"ok", true},
            {"primary", settings->primary_fill ? "fill" : "nofill"},
            {"secondary", settings->secondary_fill ? "fill" : "nofill"},
            {"delay", number(settings->load_delay)}};
}

json cmd_ad(State& s, const Args& a) {
    const Words& w = a.w;
    want(w, 1, 2, "ad [finish|skip|close|fail]");
    if (w.size() == 1) return overlay_json(s.engine.ads().overlay());
    static constexpr std::pair<std::string_view, engine::AdEnd> kEnds[] = {
        {"finish", engine::AdEnd::Finish}, {"skip", engine::AdEnd::Skip},
        {"close", engine::AdEnd::Close},   {"fail", engine::AdEnd::Fail}};
    const auto end = std::find_if(std::begin(kEnds), std::end(kEnds), [&](const auto& e) { return e.first == w[1]; });
    if (end == std::end(kEnds)) fail("usage: ad [finish|skip|close|fail]");
    std::string error;
    if (!s.engine.end_ad(end->second, &error)) fail(error.empty() ? "no ad is showing" : error);
    return {{"ok", true}};
}

json cmd_sounds(State& s, const Args& a) {
    want(a.w, 1, 1, "sounds");
    if (!s.backend) fail("sounds are only recorded in a headless run");
    json names = json::array();
    for (const auto& played : s.backend->drain_sounds()) names.push_back(played.name);
    return {{"sounds", names}};
}

json cmd_vibrations(State& s, const Args& a) {
    want(a.w, 1, 1, "vibrations");
    if (!s.backend) fail("vibrations are only recorded in a headless run");
    return {{"vibrations", s.backend->vibrations()}};
}

// Checks the last reply and leaves it to be checked again.
json cmd_expect(State& s, const Args& a) {
    want(a.w, 3, 1u << 20, "expect FIELD VALUE");
    if (!s.last) fail("expect has no reply to look at: no command has replied yet");
    const std::string& field = a.w[1];
    const std::string text = trim(a.w.rest_after(1));
    const json wanted = json::parse(text, nullptr, false);
    if (wanted.is_discarded()) fail("VALUE must be JSON (a string in double quotes), not " + text);
    const json* got = field_of(*s.last, field);
    if (!got)
        fail("expect " + field + ": wanted " + dump(wanted) + ", but the reply has no " + field,
             {{"field", field}, {"wanted", wanted}});
    if (!same_json(*got, wanted))
        fail("expect " + field + ": wanted " + dump(wanted) + ", got " + dump(*got),
             {{"field", field}, {"wanted", wanted}, {"got", *got}});
    return {{"ok", true}};
}

struct Command {
    std::string_view name;
    json (*run)(State&, const Args&);
    bool checked = true;  // its reply is the one a following `expect` looks at
};

constexpr Command kCommands[] = {
    {"wait", cmd_wait},       {"frames", cmd_frames},   {"pointer", cmd_pointer},
    {"tap", cmd_tap},         {"drag", cmd_drag},       {"press", cmd_press},
    {"replay", cmd_replay_header}, {"start", cmd_replay_header}, {"key", cmd_key},
    {"stick", cmd_stick},     {"keys", cmd_keys},       {"back", cmd_back},
    {"scene", cmd_scene},     {"load", cmd_load},       {"load-name", cmd_load_name},
    {"object", cmd_object},   {"count", cmd_count},     {"sound", cmd_sound},
    {"tagged", cmd_tagged},   {"prefs", cmd_prefs},     {"events", cmd_events},
    {"log", cmd_log},         {"ads", cmd_ads},         {"ad", cmd_ad},
    {"sounds", cmd_sounds},   {"vibrations", cmd_vibrations},
    {"expect", cmd_expect, false},
};

constexpr long long kMaxRepeats = 1000000;
// Fragments calling fragments: deep enough for any script, short of a loop.
constexpr int kMaxCallDepth = 16;

}  // namespace

bool ScriptDriver::State::feed(const ScriptLine& line) {
    const std::string text = trim(line.text);
    if (text.empty() || text[0] == '#') return true;
    const Words w(trim(strip_comment(text)));
    if (w.size() == 0) return true;
    if (open) {
        if (w[0] == "repeat") ++open->depth;
        if (w[0] == "end" && open->depth-- == 0) {
            const Open block = std::move(*open);
            open.reset();
            return play_repeat(block);
        }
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
        const auto* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                           [&](const Command& c) { return c.name == w[0]; });
        if (command == std::end(kCommands)) fail("unknown command \"" + w[0] + "\"");
        std::string verbatim = line.text;
        while (!verbatim.empty() && (verbatim.back() == '\r' || verbatim.back() == '\n')) verbatim.pop_back();
        json reply = command->run(*this, Args{w, Words(verbatim)});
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
            if (engine.quit_requested()) return true;
        }
    }
    return true;
}

bool ScriptDriver::State::call(const Words& w, const Place& at) {
    want(w, 2, 100, "call FILE");
    if (calls >= kMaxCallDepth) fail("calls nest more than " + std::to_string(kMaxCallDepth) + " deep");
    const std::string file = engine::join_path(at.file.empty() ? script_dir : engine::parent_path(at.file),
                                               trim(w.rest_after(0)));
    std::FILE* in = engine::is_directory(file) ? nullptr : std::fopen(file.c_str(), "re");
    if (!in) fail("cannot read " + file + ": " + (engine::is_directory(file) ? "it is a directory" : std::strerror(errno)));
    std::vector<ScriptLine> lines;
    for (long long n = 1;; ++n) {
        std::string text;
        const LineRead got = read_line(in, text);
        if (got == LineRead::End) break;
        if (got == LineRead::TooLong) {
            std::fclose(in);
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

bool ScriptDriver::execute(const std::string& line, long long number) { return state_->feed({line, {{}, number}}); }

bool ScriptDriver::finish() {
    if (!state_->open) return true;
    const Place begun = state_->open->at;
    state_->open.reset();
    return state_->refuse(begun, {"repeat has no end"});
}

}  // namespace bankshot::app
