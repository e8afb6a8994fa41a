/*
 * Runs a text script against the engine, one command a line, and answers each command with one
 * line of JSON. The run loop reads lines of bounded length and hands each to execute, which splits
 * it into words, picks the command by its first word, calls the engine and builds the reply.
 * Helpers report a bad argument by throwing, and execute turns that into an error reply which ends
 * the script. Game time moves only in steps of kFrame, and the steps run by the different commands
 * add up in one shared frame count.
 */
#include "app/driver.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <vector>

#include "backend/headless/headless_backend.hpp"
#include "engine/ad_settings.hpp"
#include "engine/analytics.hpp"
#include "engine/engine.hpp"
#include "engine/file_io.hpp"
#include "engine/log.hpp"
#include "engine/prefs_sqlite.hpp"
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

// A command that cannot be carried out; its message becomes {"error": ...}.
struct CommandError {
    std::string message;
};

// Never returns, so a caller can go on as if its check had passed. The throw is caught only in
// execute, so helpers that use it must be called from inside its try block.
[[noreturn]] void fail(const std::string& message) { throw CommandError{message}; }

// Compact numbers: whole values print as integers, others rounded to 4 decimals.
json number(double v) {
    // JSON has no spelling for infinity or NaN, so both go out as null.
    if (!std::isfinite(v)) return nullptr;
    // For example 1.23456 becomes 12345.6, rounds to 12346 and prints as 1.2346.
    const double r = std::round(v * 10000.0) / 10000.0;
    // The bound keeps the cast within long long. 2.00001 has already been rounded to 2 and prints
    // as 2, and a tiny negative such as -0.00001 prints as 0, not -0.0.
    if (std::abs(r) < 1e15 && r == std::floor(r)) return static_cast<long long>(r);
    return r;
}

json vec(Vec2 v) { return json::array({number(v.x), number(v.y)}); }

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    // An all-blank text has no first character to cut from; substr would throw on npos.
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A '#' at the start of a word begins a comment.
std::string strip_comment(const std::string& s) {
    // "tap 5 6 # go" is cut to "tap 5 6 ", while the '#' in "a#b" is kept because no blank stands
    // before it.
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
    return s;
}

// A line split into words, with the raw text after each word kept for
// commands whose last argument is the rest of the line.
struct Words {
    // Runs parallel to `end`: entry i of both describes the same word.
    std::vector<std::string> w;
    std::vector<std::size_t> end;  // offset just past each word
    std::string line;

    // The offsets count into this object's own copy of the text, leading blanks included: "  key
    // a" gives the words "key" and "a" with ends 5 and 7.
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
        // Word `i` must exist. Only one separator is dropped, so with two blanks after the word
        // the result starts with the second one. After the last word the offset equals the length
        // and the result is empty.
        std::size_t p = end[i];
        if (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        std::string r = line.substr(p);
        while (!r.empty() && (r.back() == '\r' || r.back() == '\n')) r.pop_back();
        return r;
    }
};

// `what` is the argument's name as the usage text shows it, so the message tells which one was
// wrong.
double parse_double(const std::string& s, const char* what) {
    double v = 0.0;
    if (!engine::read_decimal(s, v)) fail(std::string(what) + " must be a number, not \"" + s + "\"");
    return v;
}

long long parse_integer(const std::string& s, const char* what, long long min, long long max) {
    long long v = 0;
    const char* last = s.data() + s.size();
    auto res = std::from_chars(s.data(), last, v);
    // Stopping short of the end refuses "12x", and from_chars takes neither a leading blank nor a
    // '+'. A number too large for long long fails here too, so it gets this message and not the
    // one about the range.
    if (s.empty() || res.ec != std::errc() || res.ptr != last)
        fail(std::string(what) + " must be a whole number, not \"" + s + "\"");
    // Both bounds are allowed values.
    if (v < min || v > max)
        fail(std::string(what) + " must be between " + std::to_string(min) + " and " + std::to_string(max));
    return v;
}

// The counts include the command word itself: "wait 2" has size 2.
void want(const Words& w, std::size_t min, std::size_t max, const char* usage) {
    if (w.size() < min || w.size() > max) fail(std::string("usage: ") + usage);
}

// Reads words `at` and `at + 1` unchecked, so the caller must have called want first. Braces
// evaluate left to right, so when both are bad the message is about X.
Vec2 point(const Words& w, std::size_t at) {
    return {static_cast<float>(parse_double(w[at], "X")), static_cast<float>(parse_double(w[at + 1], "Y"))};
}

// One shape for scene, load and load-name, so a load answers with the scene the engine reports
// afterwards.
json scene_json(const engine::Engine& engine) {
    const auto info = engine.scene();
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
    // Only the SQLite store reports failed writes; with any other kind the reply is left as it is.
    auto* store = dynamic_cast<engine::SqlitePreferences*>(&engine.prefs());
    if (!store) return;
    auto unsaved = store->take_unsaved();
    if (unsaved.keys.empty()) return;
    json keys = json::array();
    // A key that failed several times is listed once, at the place where it first came up.
    for (const auto& k : unsaved.keys)
        if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
    // Added to the reply the command already has, so "ok": true can stand beside "saved": false:
    // the command worked but its write was not kept.
    reply["saved"] = false;
    reply["not_saved"] = keys;
    reply["why"] = unsaved.why;
}

}  // namespace

// `backend` may be null. Only sounds and vibrations need it, and they answer with an error then.
ScriptDriver::ScriptDriver(engine::Engine& engine, engine::TextOut& out, headless::HeadlessBackend* backend)
    : engine_(engine), out_(out), backend_(backend) {}

// Tap and drag do not come through here: the engine steps their frames itself, and execute adds
// the number it returns to frames_run_.
void ScriptDriver::frame() {
    engine_.frame(kFrame);
    ++frames_run_;
}

std::string ScriptDriver::too_long(long long number) {
    return dump(json{{"error", "line " + std::to_string(number) + " is longer than " + std::to_string(kMaxLineBytes) +
                                   " bytes"}});
}

// Returns 0 at the end of the input or when the game asks to quit, and 1 at the first failed
// command or overlong line. `first_line` only sets where the count in the overlong message starts.
int ScriptDriver::run(std::FILE* in, long long first_line) {
    std::string line;
    for (long long number = first_line;; ++number) {
        const LineRead got = read_line(in, line);
        if (got == LineRead::End) break;
        if (got == LineRead::TooLong) {
            out_.write(too_long(number) + '\n');
            return 1;
        }
        if (!execute(line)) return 1;
        // Looked at after the command, so its reply is already written; the lines that follow are
        // not read.
        if (engine_.quit_requested()) break;
    }
    return 0;
}

ScriptDriver::LineRead ScriptDriver::read_line(std::FILE* in, std::string& line) {
    line.clear();
    // No stream counts as an empty script, which run reports as success.
    if (!in) return LineRead::End;
    for (;;) {
        // Kept as an int: in a char, the byte 0xFF could not be told from EOF.
        const int c = std::getc(in);
        // A last line without a newline still counts. The call after it finds nothing and returns
        // End.
        if (c == EOF) return line.empty() ? LineRead::End : LineRead::Line;
        // Tested before the length, so a line of exactly kMaxLineBytes bytes passes when its
        // newline comes next.
        if (c == '\n') return LineRead::Line;
        // Refused before it is kept: a stream with no newline (a device, a
        // binary file) must not take the memory with it.
        if (line.size() == kMaxLineBytes) return LineRead::TooLong;
        line.push_back(static_cast<char>(c));
    }
}

// False means the command failed and the script should stop. Blank lines and comments return true
// and write no reply.
bool ScriptDriver::execute(const std::string& raw) {
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#') return true;
    // Keeps the '#' and the trailing blanks that `line` and `w` lose; prefs set-string needs them
    // in its value.
    std::string verbatim = raw;
    while (!verbatim.empty() && (verbatim.back() == '\r' || verbatim.back() == '\n')) verbatim.pop_back();
    const Words all(verbatim);
    const Words w(trim(strip_comment(line)));
    if (w.size() == 0) return true;
    const std::string& cmd = w[0];

    json reply;
    try {
        // Sets the reply as well. A quit asked for during these frames does not cut them short,
        // since only run looks at it.
        auto run_frames = [&](long long n) {
            for (long long i = 0; i < n; ++i) frame();
            reply = {{"ok", true}, {"frames", n}};
        };

        if (cmd == "wait") {
            want(w, 2, 2, "wait SECONDS");
            const double s = parse_double(w[1], "SECONDS");
            // Zero is allowed and runs no frame: the count below is then ceil(-0.000001), which is
            // 0.
            if (s < 0 || s > 24 * 3600) fail("SECONDS must be between 0 and 86400");
            // Whole frames covering the time; a hair of slack for decimal input.
            run_frames(static_cast<long long>(std::ceil(s / kFrame - 1e-6)));
        } else if (cmd == "frames") {
            want(w, 2, 2, "frames N");
            // The upper limit comes to 5184000 frames; 0 is accepted and runs none.
            run_frames(parse_integer(w[1], "N", 0, 60LL * 86400));
        } else if (cmd == "pointer") {
            // The size is tested before w[1] is read, so a bare "pointer" reaches the usage
            // message. None of the three forms runs a frame: a script has to follow them with wait
            // or frames for game time to pass.
            if (w.size() >= 2 && w[1] == "down") {
                want(w, 4, 4, "pointer down X Y");
                engine_.pointer_down(point(w, 2));
            } else if (w.size() >= 2 && w[1] == "move") {
                want(w, 4, 4, "pointer move X Y");
                engine_.pointer_move(point(w, 2));
            } else if (w.size() >= 2 && w[1] == "up") {
                want(w, 2, 2, "pointer up");
                engine_.pointer_up();
            } else {
                fail("usage: pointer down X Y | pointer move X Y | pointer up");
            }
            reply = {{"ok", true}};
        } else if (cmd == "tap") {
            want(w, 3, 3, "tap X Y");
            const long long n = engine_.tap(point(w, 1), kFrame);
            frames_run_ += n;
            reply = {{"ok", true}, {"frames", n}};
        } else if (cmd == "drag") {
            want(w, 3, 4, "drag DX DY [SECONDS]");
            const Vec2 delta = point(w, 1);
            // Without a duration the drag is given 0.2 seconds.
            const double seconds = w.size() == 4 ? parse_double(w[3], "SECONDS") : 0.2;
            if (seconds < 0 || seconds > 3600) fail("SECONDS must be between 0 and 3600");
            // The drag starts at the middle of the screen; DX DY is passed on as an offset, not as
            // a point to end at.
            const Vec2 from{engine_.screen_width() / 2.0f, engine_.screen_height() / 2.0f};
            // The duration is rounded to the nearest frame here, while wait rounds up. The reply
            // gives the count the engine returns, which need not be this one.
            const long long n = engine_.drag(from, delta, std::llround(seconds / kFrame), kFrame);
            frames_run_ += n;
            reply = {{"ok", true}, {"frames", n}};
        } else if (cmd == "press") {
            want(w, 2, 2, "press Class.operation");
            std::string error;
            // The engine's own reason is preferred, with a general message when it gives none. The
            // frame below runs only after a press that worked.
            if (!engine_.press(w[1], &error)) fail(error.empty() ? "cannot press " + w[1] : error);
            frame();
            reply = {{"ok", true}, {"frames", 1}};
        } else if (cmd == "replay" || cmd == "start") {
            fail(cmd + " belongs at the top of a replay: the replay line first, then saved keys, then start");
        } else if (cmd == "key") {
            want(w, 2, 3, "key NAME [down|up]");
            engine::Key key{};
            int pick = 0;
            if (!engine::parse_key(w[1], key, pick))
                fail("no key \"" + w[1] + "\": left right up down enter space escape tab backtab 1..9");
            // Checked before any key goes down, so a mistyped state leaves the input untouched.
            if (w.size() == 3 && w[2] != "down" && w[2] != "up") fail("usage: key NAME [down|up]");
            if (w.size() == 3) {
                // With a state given no frame runs, so a script can hold a key over later commands
                // and let go with its own "key NAME up".
                if (w[2] == "down") engine_.key_down(key, pick);
                else engine_.key_up(key);
                reply = {{"ok", true}};
            } else {
                // Without a state the key is held for one frame and released for another, so the
                // game gets a frame in each condition.
                engine_.key_down(key, pick);
                frame();
                engine_.key_up(key);
                frame();
                reply = {{"ok", true}, {"frames", 2}};
            }
        } else if (cmd == "stick") {
            want(w, 3, 3, "stick X Y");
            engine_.aim_toward(point(w, 1));
            reply = {{"ok", true}};
        } else if (cmd == "keys") {
            want(w, 1, 1, "keys");
            const Object focus = engine_.focused();
            // With nothing in focus the object tests false, and "focus" is null instead of a name.
            reply = {{"aiming", engine_.keys_aim()},
                     {"aim", number(engine_.aim_degrees())},
                     {"focus", focus ? json(focus.name()) : json(nullptr)}};
        } else if (cmd == "back") {
            want(w, 1, 1, "back");
            if (!engine_.back()) fail("nothing on this screen answers back");
            frame();
            reply = {{"ok", true}, {"frames", 1}};
        } else if (cmd == "scene") {
            want(w, 1, 1, "scene");
            reply = scene_json(engine_);
        } else if (cmd == "load") {
            want(w, 2, 2, "load N");
            std::string error;
            // The limit keeps the value within int before it is narrowed.
            const int n = static_cast<int>(parse_integer(w[1], "N", 0, 1000000));
            if (!engine_.load_scene(n, &error)) fail(error.empty() ? "no scene " + w[1] : error);
            reply = scene_json(engine_);
        } else if (cmd == "load-name") {
            want(w, 2, 100, "load-name NAME");
            // Taken from the line, not from the words, so blanks inside a name stay: "load-name
            // Level  2 # x" asks for "Level  2". The comment was cut off before `w` was made.
            const std::string name = trim(w.rest_after(0));
            std::string error;
            if (!engine_.load_scene_by_name(name, &error))
                fail(error.empty() ? "no scene named \"" + name + "\"" : error);
            reply = scene_json(engine_);
        } else if (cmd == "object") {
            want(w, 2, 100, "object NAME|PATH");
            const std::string name = trim(w.rest_after(0));
            const Object o = engine_.object_at(name);
            // The slash only picks the wording, "at" for a path and "named" for a plain name; the
            // lookup gets the text unchanged.
            if (!o) fail("no object " + std::string(name.find('/') == std::string::npos ? "named" : "at") + " \"" + name + "\"");
            reply = {{"name", o.name()},
                     {"active", o.active_in_hierarchy()},
                     {"tag", o.tag()},
                     {"layer", o.layer()},
                     {"position", vec(o.position().xy())},
                     {"rotation", number(o.rotation())}};
            // From here on a key appears only if the object has that part, so a script can tell a
            // missing label from one with empty text. The assignment above must come first, since
            // it replaces the whole reply.
            if (const Body b = o.body()) reply["velocity"] = vec(b.velocity());
            if (const Label l = o.label()) reply["text"] = l.text();
            if (const Button b = o.button()) reply["interactable"] = b.interactable();
            if (const Sprite sp = o.sprite()) reply["sprite"] = sp.enabled();
            if (const Animator a = o.animator()) reply["animator"] = a.current_state();
            if (const AudioListener l = o.listener()) reply["listener"] = l.enabled();
        } else if (cmd == "count") {
            want(w, 2, 100, "count NAME");
            reply = {{"count", engine_.count(trim(w.rest_after(0)))}};
        } else if (cmd == "sound") {
            want(w, 1, 1, "sound");
            reply = {{"muted", engine_.muted()}};
        } else if (cmd == "tagged") {
            want(w, 2, 2, "tagged TAG");
            json names = json::array();
            // A tag that matches nothing gives an empty list, not an error.
            for (const Object& o : engine_.tagged(w[1])) names.push_back(o.name());
            reply = {{"tagged", names}};
        } else if (cmd == "prefs") {
            const std::string sub = w.size() >= 2 ? w[1] : "";
            Preferences& prefs = engine_.prefs();
            if (sub == "get") {
                want(w, 3, 3, "prefs get KEY");
                // The value is read both ways whatever was stored; the script uses the one it
                // expects.
                reply = {{"key", w[2]}, {"int", prefs.get_int(w[2])}, {"string", prefs.get_string(w[2])}};
            } else if (sub == "set-int") {
                want(w, 4, 4, "prefs set-int KEY VALUE");
                // Parsed as 64 bits and checked against the 32-bit limits, so the cast below loses
                // nothing.
                const auto v = parse_integer(w[3], "VALUE", std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max());
                prefs.set_int(w[2], static_cast<std::int32_t>(v));
                reply = {{"ok", true}};
            } else if (sub == "set-string") {
                // The value is the rest of the raw line: '#' and blanks belong to it.
                if (all.size() < 3) fail("usage: prefs set-string KEY VALUE");
                // "prefs set-string k a # b" stores "a # b". With no fourth word, or only blanks
                // after the key, the value is empty.
                const std::string value = all.size() >= 4 ? all.rest_after(2) : std::string();
                // The key comes from `all` too: one that starts with '#' would have been cut from
                // `w` as a comment.
                prefs.set_string(all[2], value);
                reply = {{"ok", true}};
            } else if (sub == "dump") {
                want(w, 2, 2, "prefs dump");
                auto* store = dynamic_cast<engine::SqlitePreferences*>(&prefs);
                if (!store) fail("this preferences store cannot list its keys");
                // Made an object at once, so that an empty store prints {} and not null.
                json all_prefs = json::object();
                for (const auto& [key, e] : store->entries()) {
                    if (e.is_int) all_prefs[key] = e.i;
                    else all_prefs[key] = e.s;
                }
                reply = {{"prefs", all_prefs}};
            } else {
                fail("usage: prefs get KEY | prefs set-int KEY VALUE | prefs set-string KEY VALUE | prefs dump");
            }
        } else if (cmd == "events") {
            want(w, 1, 1, "events");
            json names = json::array();
            for (const auto& e : engine_.analytics().drain()) names.push_back(e.name);
            reply = {{"events", names}};
        } else if (cmd == "log") {
            want(w, 1, 1, "log");
            json lines = json::array();
            for (const auto& l : engine_.log().drain()) lines.push_back(l.warning ? "warning: " + l.text : l.text);
            reply = {{"log", lines}};
        } else if (cmd == "ads") {
            want(w, 2, 2, "ads primary=fill|nofill,secondary=fill|nofill,delay=SECONDS");
            std::string error;
            // The current settings go in beside the text. Nothing is changed until the parse has
            // succeeded, so a mistake leaves the networks as they were.
            auto settings = engine::AdSettings::parse(w[1], engine_.ads().settings(), &error);
            if (!settings) fail(error);
            engine_.ads().set_settings(*settings);
            // Shows all three settings now in force, whichever of them the command named.
            reply = {{"ok", true},
                     {"primary", settings->primary_fill ? "fill" : "nofill"},
                     {"secondary", settings->secondary_fill ? "fill" : "nofill"},
                     {"delay", number(settings->load_delay)}};
        } else if (cmd == "ad") {
            want(w, 1, 2, "ad [finish|skip|close|fail]");
            auto& ads = engine_.ads();
            if (w.size() == 1) {
                reply = overlay_json(ads.overlay());
            } else {
                std::string error;
                // An unknown word fails with the usage text before this is looked at, so false
                // below means the engine refused to end the ad.
                bool ok = false;
                if (w[1] == "finish") ok = engine_.end_ad(engine::AdEnd::Finish, &error);
                else if (w[1] == "skip") ok = engine_.end_ad(engine::AdEnd::Skip, &error);
                else if (w[1] == "close") ok = engine_.end_ad(engine::AdEnd::Close, &error);
                else if (w[1] == "fail") ok = engine_.end_ad(engine::AdEnd::Fail, &error);
                else fail("usage: ad [finish|skip|close|fail]");
                if (!ok) fail(error.empty() ? "no ad is showing" : error);
                reply = {{"ok", true}};
            }
        } else if (cmd == "sounds") {
            want(w, 1, 1, "sounds");
            if (!backend_) fail("sounds are only recorded in a headless run");
            json names = json::array();
            for (const auto& s : backend_->drain_sounds()) names.push_back(s.name);
            reply = {{"sounds", names}};
        } else if (cmd == "vibrations") {
            want(w, 1, 1, "vibrations");
            if (!backend_) fail("vibrations are only recorded in a headless run");
            reply = {{"vibrations", backend_->vibrations()}};
        } else {
            // Like any other error this ends the script, so a typing mistake cannot pass
            // unnoticed.
            fail("unknown command \"" + cmd + "\"");
        }
    } catch (const CommandError& e) {
        // Whatever the command did before it failed stays done, which is why unsaved writes are
        // reported here too. Other kinds of exception are not caught and leave execute.
        json error{{"error", e.message}};
        note_unsaved(engine_, error);
        out_.write(dump(error) + '\n');
        return false;
    }
    note_unsaved(engine_, reply);
    // Newlines inside strings are escaped by the dump, so a reply always takes exactly one line.
    out_.write(dump(reply) + '\n');
    return true;
}

}  // namespace bankshot::app
