/*
 * Turns a run into lines of driver script and reads the header line of such a script back. Input
 * arrives through the recorder's overrides, which build a line of text and pass it to one private
 * writer; frames are only counted, and the count goes out ahead of the next line, so input keeps
 * its place between frames. The recorder has to begin before input or frames reach it, since the
 * header must come first. Finishing closes the script with two queries, and lines sent after that
 * are dropped.
 */
#include "app/replay.hpp"

#include <charconv>
#include <vector>

#include "engine/engine.hpp"
#include "engine/key_names.hpp"

namespace bankshot::app {

namespace {

// The shortest text that reads back as the same float.
std::string number(float v) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating null, so the end pointer marks where the text stops.
    return std::string(buf, res.ptr);
}

}  // namespace

std::string ads_text(const engine::AdSettings& ads) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, ads.load_delay);
    return std::string("primary=") + (ads.primary_fill ? "fill" : "nofill") +
           ",secondary=" + (ads.secondary_fill ? "fill" : "nofill") + ",delay=" + std::string(buf, res.ptr);
}

std::string replay_header_line(const ReplayHeader& h) {
    return "replay version=" + h.version + " seed=" + std::to_string(h.seed) + " ads=" + h.ads +
           " screen=" + std::to_string(h.width) + "x" + std::to_string(h.height) + " scene=" + std::to_string(h.scene);
}

std::optional<ReplayHeader> parse_replay_header(const std::string& line, std::string* error) {
    const std::vector<std::string> words = engine::split_words(line);
    if (words.empty() || words[0] != "replay") return std::nullopt;
    // Fills in the message, if the caller wants one, and yields nullopt, so each check can refuse
    // in a single return.
    auto fail = [&](const std::string& why) {
        if (error) *error = "the replay's first line is broken: " + why;
        return std::nullopt;
    };
    ReplayHeader h;
    bool have_version = false, have_screen = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Cuts at the first '=' only, because the ads value has more of them:
        // "ads=primary=fill,secondary=nofill,delay=2" gives the name "ads" and keeps the rest
        // whole.
        const auto eq = word.find('=');
        if (eq == std::string::npos) return fail("\"" + word + "\" is not NAME=VALUE");
        const std::string name = word.substr(0, eq), value = word.substr(eq + 1);
        // Takes a number only if it uses up the whole value: "12" passes, while "12a" and an empty
        // value fail.
        auto whole = [&](auto& out) {
            const auto res = std::from_chars(value.data(), value.data() + value.size(), out);
            return res.ec == std::errc() && res.ptr == value.data() + value.size();
        };
        if (name == "version") {
            h.version = value;
            have_version = !value.empty();
        } else if (name == "seed") {
            if (!whole(h.seed)) return fail("seed=" + value);
        } else if (name == "ads") {
            h.ads = value;
        } else if (name == "scene") {
            if (!whole(h.scene) || h.scene < 0) return fail("scene=" + value);
        } else if (name == "screen") {
            const auto x = value.find('x');
            if (x == std::string::npos) return fail("screen=" + value);
            // "720x1280" splits into 720 and 1280; in "720x1280x2" the second half is "1280x2",
            // whose leftover "x2" gets it refused.
            const std::string w = value.substr(0, x), hh = value.substr(x + 1);
            const auto rw = std::from_chars(w.data(), w.data() + w.size(), h.width);
            const auto rh = std::from_chars(hh.data(), hh.data() + hh.size(), h.height);
            if (rw.ec != std::errc() || rh.ec != std::errc() || rw.ptr != w.data() + w.size() ||
                rh.ptr != hh.data() + hh.size() || h.width < 90 || h.height < 160 || h.width > 16384 ||
                h.height > 16384)
                return fail("screen=" + value);
            have_screen = true;
        } else {
            return fail("unknown \"" + name + "\"");
        }
    }
    // Only version and screen are required; a missing seed, ads or scene keeps the struct's
    // default.
    if (!have_version) return fail("no version=");
    if (!have_screen) return fail("no screen=");
    return h;
}

Recorder::Recorder(const std::string& file) { out_.open(file, false); }

Recorder::~Recorder() { finish(); }

// Written as it happens, so a run that crashes still leaves its replay.
void Recorder::line(const std::string& text) {
    if (finished_) return;
    flush_frames();
    out_.write(text + '\n');
}

// Writes straight to the file, not through line(), which calls this first and would recurse
// without end while the count is above zero.
void Recorder::flush_frames() {
    if (frames_ > 0) out_.write("frames " + std::to_string(frames_) + "\n");
    frames_ = 0;
}

void Recorder::begin(const ReplayHeader& h, engine::Engine& engine) {
    // Both sizes start equal, so points are written unscaled until screen_size() reports a change.
    width_ = now_width_ = h.width;
    height_ = now_height_ = h.height;
    out_.write("# A Bankshot replay. Play it with: bankshot --headless --script FILE --data-dir NEW_EMPTY_DIR\n");
    line(replay_header_line(h));
    // The saved keys as they were, so the replay starts from the same game.
    for (const auto& [key, e] : engine.prefs().entries()) {
        if (e.is_int) line("prefs set-int " + key + " " + std::to_string(e.i));
        else line("prefs set-string " + key + " " + e.s);
    }
    line("start");
}

void Recorder::finish() {
    // The destructor calls this too, so a second call must not write the ending again.
    if (finished_ || !out_.is_open()) return;
    flush_frames();
    // Where the run ended, for whoever plays it back to compare.
    out_.write("scene\nprefs dump\n");
    finished_ = true;
}

// Scales each axis by starting size over present size: begun at 720x1280 and now 360x640, the
// point (100, 50) is written as "200 100".
std::string Recorder::point(Vec2 p) const {
    const float sx = now_width_ > 0 ? static_cast<float>(width_) / static_cast<float>(now_width_) : 1.0f;
    const float sy = now_height_ > 0 ? static_cast<float>(height_) / static_cast<float>(now_height_) : 1.0f;
    return number(p.x * sx) + " " + number(p.y * sy);
}

void Recorder::pointer_down(Vec2 p) { line("pointer down " + point(p)); }
void Recorder::pointer_move(Vec2 p) { line("pointer move " + point(p)); }
void Recorder::pointer_up() { line("pointer up"); }
void Recorder::key_down(engine::Key key, int pick) { line("key " + engine::key_name(key, pick) + " down"); }
void Recorder::key_up(engine::Key key) {
    // Only the turning keys care how long they are held.
    if (key == engine::Key::Left || key == engine::Key::Right || key == engine::Key::Up || key == engine::Key::Down)
        line("key " + engine::key_name(key, 0) + " up");
}
// A direction, not a place on the screen, so it skips the scaling in point().
void Recorder::aim_toward(Vec2 d) { line("stick " + number(d.x) + " " + number(d.y)); }
void Recorder::ad_ended(engine::AdEnd how) {
    // Indexed by the enum's value, so the order here must match that of AdEnd.
    static const char* const kNames[] = {"finish", "skip", "close", "fail"};
    line(std::string("ad ") + kNames[static_cast<int>(how)]);
}
// Writes no line: the replay keeps its first screen size, and later points are scaled to it.
void Recorder::screen_size(int width, int height) {
    now_width_ = width;
    now_height_ = height;
}
// The frame's duration is dropped; only the number of frames reaches the file.
void Recorder::frame(double) { ++frames_; }

}  // namespace bankshot::app
