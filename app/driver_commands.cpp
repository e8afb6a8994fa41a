// The script's commands, one function each, and the table that names them.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

#include "app/driver_script.hpp"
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

namespace bankshot::app::script {

// Carries out the commands of a play script against the engine and answers with JSON. find_command
// looks a name up in a constant table; the function it yields takes the shared State and the
// line's words, checks their number with want, parses its arguments and calls the engine. Wrong
// input or a refused action leaves through fail, which throws CommandError, so a returned reply
// means the command was carried out. Commands that play game time go through State::frame or add
// the engine's own count to State::frames. expect is the odd one out: it reads the reply kept in
// State::last and leaves the engine alone.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}


// Text from the game may hold bytes that are not UTF-8; they must not end the run.
std::string dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// The bounds are inclusive, and both failures throw with `what` naming the argument, so callers
// can use the result unchecked.
long long parse_integer(const std::string& s, const char* what, long long min, long long max) {
    long long v = 0;
    const char* last = s.data() + s.size();
    auto res = std::from_chars(s.data(), last, v);
    // from_chars skips no blanks, takes no leading plus sign and stops at the first character that
    // does not fit. Comparing res.ptr with the end is what turns down "12x", where it stops at the
    // x. A number too big for long long sets res.ec and is turned down here, before the range
    // test.
    if (s.empty() || res.ec != std::errc() || res.ptr != last)
        fail(std::string(what) + " must be a whole number, not \"" + s + "\"");
    if (v < min || v > max)
        fail(std::string(what) + " must be between " + std::to_string(min) + " and " + std::to_string(max));
    return v;
}

// The counts include the command word itself, so "wait SECONDS" wants exactly 2. Commands index
// their words right after this call, and Words does no bounds check of its own.
void want(const Words& w, std::size_t min, std::size_t max, const char* usage) {
    if (w.size() < min || w.size() > max) fail(std::string("usage: ") + usage);
}

namespace {

// Compact numbers: whole values print as integers, others rounded to 4 decimals.
json number(double v) {
    // JSON has no form for infinity or NaN, so both are replied as null.
    if (!std::isfinite(v)) return nullptr;
    const double r = std::round(v * 10000.0) / 10000.0;
    // 2.99996 rounds to 3.0 and prints as 3, while 1.23456 becomes 1.2346. The 1e15 limit keeps
    // the cast well inside long long, and the cast also turns a negative zero into plain 0.
    if (std::abs(r) < 1e15 && r == std::floor(r)) return static_cast<long long>(r);
    return r;
}

json vec(Vec2 v) { return json::array({number(v.x), number(v.y)}); }

double parse_double(const std::string& s, const char* what) {
    double v = 0.0;
    if (!engine::read_decimal(s, v)) fail(std::string(what) + " must be a number, not \"" + s + "\"");
    return v;
}

// Reads words `at` and `at + 1`; the caller must have made sure with want that both exist.
Vec2 point(const Words& w, std::size_t at) {
    return {static_cast<float>(parse_double(w[at], "X")), static_cast<float>(parse_double(w[at + 1], "Y"))};
}

json scene_json(const engine::Engine& engine) {
    const auto info = engine.scenes().current();
    return {{"scene", info.index}, {"name", info.name}, {"timescale", number(info.time_scale)}};
}

// The banner is reported in both cases, but network, format and elapsed are in the reply only
// while an ad is showing, so an expect on them fails otherwise.
json overlay_json(const engine::AdOverlay& ad) {
    if (!ad.showing) return {{"showing", false}, {"banner", ad.banner_visible}};
    return {{"showing", true},
            {"network", ad.network},
            {"format", ad.format},
            {"elapsed", number(ad.elapsed)},
            {"banner", ad.banner_visible}};
}


// a dotted path whose numbers index arrays ("position.1"), or "." for the
// whole reply; null when the reply has none.
const json* field_of(const json& reply, const std::string& field) {
    // The result points into `reply` and is good only as long as that reply is neither changed nor
    // destroyed.
    if (field == ".") return &reply;
    // A leading slash selects JSON pointer syntax, which can reach a key that itself holds a dot:
    // "/prefs/a.b" finds the key "a.b", where the dotted walk would split it.
    if (!field.empty() && field[0] == '/') {
        try {
            // A malformed escape, such as a ~ not followed by 0 or 1, throws here and is turned
            // into a script error below.
            const json::json_pointer pointer(field);
            return reply.contains(pointer) ? &reply.at(pointer) : nullptr;
        } catch (const json::exception&) {
            fail("FIELD \"" + field + "\" is not a JSON pointer");
        }
    }
    const json* at = &reply;
    std::size_t from = 0;
    for (;;) {
        // Without a further dot, find gives npos and min brings it down to the length, which marks
        // the last step. For "position.1" the first pass takes "position" with dot at 8; the
        // second starts at 9, takes "1" and ends with dot equal to the length, 10.
        const std::size_t dot = std::min(field.find('.', from), field.size());
        const std::string name = field.substr(from, dot - from);
        // Objects are tried first, so a name made of digits is an ordinary key in an object and an
        // index only in an array.
        if (at->is_object()) {
            const auto it = at->find(name);
            if (it == at->end()) return nullptr;
            at = &*it;
        } else if (at->is_array() && !name.empty() && name.find_first_not_of("0123456789") == std::string::npos &&
                   name.size() < 10) {
            // The name holds one to nine digits at this point, so stoul can neither find it
            // invalid nor overflow.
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

json run_frames(State& s, long long n) {
    for (long long i = 0; i < n; ++i) s.frame();
    return {{"ok", true}, {"frames", n}};
}

// The frame count is rounded up: a time worth 12.3 frames plays 13. The slack taken off first
// keeps a time worth 12.0000001 frames at 12 instead of 13, and 0 seconds plays none.
json cmd_wait(State& s, const Args& a) {
    want(a.w, 2, 2, "wait SECONDS");
    const double seconds = parse_double(a.w[1], "SECONDS");
    if (seconds < 0 || seconds > 24 * 3600) fail("SECONDS must be between 0 and 86400");
    // Whole frames covering the time; a hair of slack for decimal input.
    return run_frames(s, static_cast<long long>(std::ceil(seconds / ScriptDriver::kFrame - 1e-6)));
}

json cmd_frames(State& s, const Args& a) {
    want(a.w, 2, 2, "frames N");
    // The upper limit is 5184000 frames.
    return run_frames(s, parse_integer(a.w[1], "N", 0, 60LL * 86400));
}

json cmd_pointer(State& s, const Args& a) {
    const Words& w = a.w;
    // A bare "pointer" gives an empty name, which matches no branch and ends in the usage message.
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
    // The engine plays the frames of the tap itself and returns how many there were, so they are
    // added to the total here.
    const long long n = s.engine.tap(point(a.w, 1), ScriptDriver::kFrame);
    s.frames += n;
    return {{"ok", true}, {"frames", n}};
}

json cmd_drag(State& s, const Args& a) {
    want(a.w, 3, 4, "drag DX DY [SECONDS]");
    const Vec2 delta = point(a.w, 1);
    const double seconds = a.w.size() == 4 ? parse_double(a.w[3], "SECONDS") : 0.2;
    if (seconds < 0 || seconds > 3600) fail("SECONDS must be between 0 and 3600");
    // DX and DY are an offset, not a target: the drag begins in the middle of the screen.
    const Vec2 from{s.engine.screen_width() / 2.0f, s.engine.screen_height() / 2.0f};
    // Here the duration is rounded to the nearest frame, not up as in wait: a time worth 12.4
    // frames asks for 12.
    const long long n = s.engine.drag(from, delta, std::llround(seconds / ScriptDriver::kFrame), ScriptDriver::kFrame);
    s.frames += n;
    return {{"ok", true}, {"frames", n}};
}

json cmd_press(State& s, const Args& a) {
    want(a.w, 2, 2, "press Class.operation");
    std::string error;
    if (!s.engine.buttons().press(a.w[1], &error)) fail(error.empty() ? "cannot press " + a.w[1] : error);
    // One frame is played before the reply, so the next command sees the game after that frame.
    s.frame();
    return {{"ok", true}, {"frames", 1}};
}

// A headless run reads the replay line, the saved keys and start before it executes the script's
// commands, so a line that gets here stands in the wrong place. fail does not return, hence no
// reply.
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
    // The third word is checked before a key event is sent, so a misspelt one leaves no key held
    // down.
    if (w.size() == 3 && w[2] != "down" && w[2] != "up") fail("usage: key NAME [down|up]");
    if (w.size() == 3) {
        // down and up play no frame themselves; the script decides with wait or frames how long
        // the key stays held.
        if (w[2] == "down") s.engine.key_down(key, pick);
        else s.engine.key_up(key);
        return {{"ok", true}};
    }
    // Without down or up the key is held for one frame and released for another, so the game gets
    // a frame in each state.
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
    // With nothing focused the object tests false and the reply holds null instead of a name.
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
    // The upper limit also makes the cast to int lossless.
    const int n = static_cast<int>(parse_integer(a.w[1], "N", 0, 1000000));
    if (!s.engine.scenes().load(n, &error)) fail(error.empty() ? "no scene " + a.w[1] : error);
    return scene_json(s.engine);
}

json cmd_load_name(State& s, const Args& a) {
    want(a.w, 2, 100, "load-name NAME");
    // The name is taken from the raw text, not from the split words, so blanks inside it survive:
    // "load-name  Main  Menu" gives "Main  Menu". rest_after drops one blank and trim the others
    // around the name.
    const std::string name = trim(a.w.rest_after(0));
    std::string error;
    if (!s.engine.scenes().load(name, &error)) fail(error.empty() ? "no scene named \"" + name + "\"" : error);
    return scene_json(s.engine);
}

json cmd_object(State& s, const Args& a) {
    want(a.w, 2, 100, "object NAME|PATH");
    const std::string name = trim(a.w.rest_after(0));
    const Object o = s.engine.objects().at(name);
    // A slash only changes the wording of the message; the lookup gets the same string either way.
    if (!o) fail("no object " + std::string(name.find('/') == std::string::npos ? "named" : "at") + " \"" + name + "\"");
    json reply = {{"name", o.name()},
                  {"active", o.active_in_hierarchy()},
                  {"tag", o.tag()},
                  {"layer", o.layer()},
                  {"position", vec(o.position().xy())},
                  {"rotation", number(o.rotation())}};
    // From here on a field is added only when the object has that part. A missing field therefore
    // means there is no such part, and an expect on it fails.
    if (const Body b = o.body()) reply["velocity"] = vec(b.velocity());
    if (const Label l = o.label()) reply["text"] = l.text();
    if (const Button b = o.button()) reply["interactable"] = b.interactable();
    if (const Sprite sp = o.sprite()) reply["sprite"] = sp.enabled();
    if (const Animator an = o.animator()) reply["animator"] = an.current_state();
    if (const AudioListener l = o.listener()) reply["listener"] = l.enabled();
    return reply;
}

// A count of zero is an ordinary reply, while object fails when it finds nothing; use this one to
// check that something is gone.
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
        // Saved integers are 32 bits wide, and these limits keep the cast below from changing the
        // value.
        const auto v = parse_integer(w[3], "VALUE", std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
        prefs.set_int(w[2], static_cast<std::int32_t>(v));
        return {{"ok", true}};
    }
    if (sub == "set-string") {
        // The value is the rest of the raw line: '#' and blanks belong to it.
        if (a.all.size() < 3) fail("usage: prefs set-string KEY VALUE");
        // `all` holds the words of the raw line, before the comment rule. rest_after removes just
        // one blank, so a key followed by two blanks and "a #b" stores " a #b" with its leading
        // blank. With no value given, an empty string is stored.
        prefs.set_string(a.all[2], a.all.size() >= 4 ? a.all.rest_after(2) : std::string());
        return {{"ok", true}};
    }
    if (sub == "dump") {
        want(w, 2, 2, "prefs dump");
        json all_prefs = json::object();
        for (const auto& [key, e] : prefs.entries()) {
            // Each entry keeps its stored type, so 5 saved as an integer and "5" saved as text
            // stay distinct for expect.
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
    // The prefix is the only thing that sets a warning apart from an ordinary line in the reply.
    for (const auto& l : s.engine.log().drain()) lines.push_back(l.warning ? "warning: " + l.text : l.text);
    return {{"log", lines}};
}

json cmd_ads(State& s, const Args& a) {
    want(a.w, 2, 2, "ads primary=fill|nofill,secondary=fill|nofill,delay=SECONDS");
    std::string error;
    auto settings = engine::AdSettings::parse(a.w[1], s.engine.ads().settings(), &error);
    if (!settings) fail(error);
    // The settings are replaced only once the whole text has parsed, so a mistake leaves the old
    // ones in force.
    s.engine.ads().set_settings(*settings);
    return {{"ok", true},
            {"primary", settings->primary_fill ? "fill" : "nofill"},
            {"secondary", settings->secondary_fill ? "fill" : "nofill"},
            {"delay", number(settings->load_delay)}};
}

json cmd_ad(State& s, const Args& a) {
    const Words& w = a.w;
    want(w, 1, 2, "ad [finish|skip|close|fail]");
    // The bare command only looks at the ad; a second word ends it.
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
    // Only a headless run hands the driver a backend. The drivers for the window and the
    // screenshot have a null pointer here, so it must be tested before use.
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
    // The high upper limit lets VALUE contain many blanks, as a quoted sentence does.
    want(a.w, 3, 1u << 20, "expect FIELD VALUE");
    if (!s.last) fail("expect has no reply to look at: no command has replied yet");
    const std::string& field = a.w[1];
    const std::string text = trim(a.w.rest_after(1));
    // With exceptions turned off, text that is not JSON comes back as a discarded value. An
    // unquoted word such as hello ends up there, while true, 5 and "hello" in quotes parse.
    const json wanted = json::parse(text, nullptr, false);
    if (wanted.is_discarded()) fail("VALUE must be JSON (a string in double quotes), not " + text);
    const json* got = field_of(*s.last, field);
    if (!got)
        fail("expect " + field + ": wanted " + dump(wanted) + ", but the reply has no " + field,
             {{"field", field}, {"wanted", wanted}});
    // Comparing the two directly would not do: ordered_json also compares the order of members.
    // same_json reads both back into the sorted type first.
    if (!same_json(*got, wanted))
        fail("expect " + field + ": wanted " + dump(wanted) + ", got " + dump(*got),
             {{"field", field}, {"wanted", wanted}, {"got", *got}});
    return {{"ok", true}};
}

// The search takes the first match, so names must stay unique. The false on expect marks its reply
// as one that does not become the last reply, which lets several expects in a row look at the same
// one.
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


}  // namespace

// The name must match exactly, case included. The pointer leads into the constant table, so it
// stays good for the whole run and is not to be freed.
const Command* find_command(std::string_view name) {
    const auto* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                       [&](const Command& c) { return c.name == name; });
    return command == std::end(kCommands) ? nullptr : command;
}

}  // namespace bankshot::app::script
