// What the program does once its options are read: check content, play a
// script headless, open the window, or render a screenshot off screen.
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <unistd.h>

#include "app/cli.hpp"
#include "app/data_dir_lock.hpp"
#include "app/driver.hpp"
#include "app/replay.hpp"
#include "app/watch.hpp"
#include "backend/headless/headless_backend.hpp"
#include "engine/ad_settings.hpp"
#include "engine/analytics.hpp"
#include "engine/engine.hpp"
#include "engine/file_io.hpp"
#include "engine/log.hpp"

#ifdef BANKSHOT_HAVE_WINDOW
#include "app/window_module.hpp"
#endif

namespace bankshot::app {

namespace {

void say(const std::string& text) { engine::standard_error().write(text); }

// Returns kExitUsage, so that a caller can print its message and leave in one return statement.
int usage_error(const std::string& message) {
    say("bankshot: " + message + "\n");
    return kExitUsage;
}

// Creates the directory if needed and proves that a file can be written there.
bool check_data_dir(const std::string& dir, std::string& why) {
    // make_directories hands back 0 or an error number, and that number, not errno, gives the
    // reason.
    if (const int err = engine::make_directories(dir)) {
        why = std::strerror(err);
        return false;
    }
    // The process id in the name keeps two programs that check the same directory at once from
    // removing each other's probe.
    const std::string probe = engine::join_path(dir, ".write-check-" + std::to_string(::getpid()));
    // Cleared first, so that an error left by an earlier call is not given as the reason here.
    // When the write fails without setting errno, EACCES stands in. The reason is read before
    // remove_path runs, since that call may change errno.
    errno = 0;
    const bool written = engine::write_file(probe, "ok");
    if (!written) why = std::strerror(errno ? errno : EACCES);
    engine::remove_path(probe);
    return written;
}

std::size_t count_json_files(const std::string& dir) {
    // The error is not looked at: the count only fills the "content ok" line, which check_content
    // prints after the check has passed.
    int error = 0;
    std::size_t n = 0;
    for (const std::string& name : engine::list_directory(dir, error))
        if (engine::file_extension(name) == ".json") ++n;
    return n;
}

// The ad settings come as their own argument because o.ads is still text. For a replay,
// run_headless passes changed copies of both, so the replay's seed, screen and ads reach the
// engine through here.
engine::EngineOptions engine_options(const Options& o, const engine::AdSettings& ads) {
    engine::EngineOptions e;
    e.content_dir = o.content_dir;
    e.data_dir = o.data_dir;
    e.seed = o.seed;
    e.screen_width = o.width;
    e.screen_height = o.height;
    e.ads = ads;
    e.verbose = o.verbose;
    return e;
}

// Finds the content and loads the start scene; prints why not and returns false.
bool start_game(engine::Engine& engine, const Options& o) {
    std::vector<engine::ContentError> errors;
    if (!engine.scenes().load_content(errors)) {
        for (const auto& e : errors) say("bankshot: " + e.to_string() + "\n");
        return false;
    }
    if (!engine.scenes().has(o.scene)) {
        say("bankshot: there is no scene " + std::to_string(o.scene) + " in " + o.content_dir + "\n");
        return false;
    }
    std::string error;
    if (!engine.scenes().load(o.scene, &error, &errors)) {
        if (errors.empty()) {
            say("bankshot: cannot start at scene " + std::to_string(o.scene) + ": " + error + "\n");
            return false;
        }
        std::string text = "bankshot: the content in " + o.content_dir + " has mistakes:\n";
        for (const auto& e : errors) text += e.to_string() + "\n";
        say(text + "(bankshot --check-content lists them too)\n");
        return false;
    }
    return true;
}

int check_content(const Options& o, const engine::AdSettings& ads) {
    headless::HeadlessBackend backend;
    Options quiet = o;
    quiet.data_dir.clear();  // a check leaves nothing behind
    engine::Engine engine(engine_options(quiet, ads), backend);
    std::vector<engine::ContentError> errors;
    const bool ok = engine.scenes().check(errors);
    std::string text;
    for (const auto& e : errors) text += e.to_string() + "\n";
    if (!ok || !errors.empty()) {
        text += std::to_string(errors.size()) + (errors.size() == 1 ? " mistake" : " mistakes") + " in " +
                o.content_dir + "\n";
        engine::standard_output().write(text);
        return kExitFailed;
    }
    text += "content ok: " + std::to_string(count_json_files(engine::join_path(o.content_dir, "scenes"))) + " scenes and " +
            std::to_string(count_json_files(engine::join_path(o.content_dir, "templates"))) + " templates in " +
            o.content_dir + "\n";
    engine::standard_output().write(text);
    return kExitOk;
}

// A script's file; standard input is borrowed, not closed.
struct CloseFile {
    // False only for standard input. unique_ptr does not call its deleter on null, so fclose is
    // not reached for a script that failed to open.
    bool owned = true;
    void operator()(std::FILE* f) const {
        if (owned) std::fclose(f);
    }
};
using ScriptFile = std::unique_ptr<std::FILE, CloseFile>;

// Opens the script; empty (with a message printed) when it cannot be read.
ScriptFile open_script(const std::string& script) {
    if (script == "-") return ScriptFile(stdin, CloseFile{false});
    // On Linux fopen can open a directory for reading and only the reads fail, so a directory is
    // refused here, before it is opened.
    if (engine::is_directory(script)) {
        // The exit code is dropped here; run_program returns kExitUsage itself when it gets an
        // empty file back.
        usage_error("cannot read the script " + script + ": it is a directory");
        return nullptr;
    }
    ScriptFile file(std::fopen(script.c_str(), "re"));
    if (!file) usage_error("cannot read the script " + script + ": " + std::strerror(errno));
    return file;
}

// The next command of a script, past blank and comment lines, counting the
// lines read. False at the end, or (with the error printed) at a line too long.
bool next_command(std::FILE* script, std::string& line, long long& lines_read, bool& too_long) {
    for (;;) {
        const auto got = ScriptDriver::read_line(script, line);
        if (got == ScriptDriver::LineRead::End) break;
        // Counted before the length check, so that the message names the overlong line itself. The
        // end of input is not a line and is not counted. Two comments followed by a command leave
        // lines_read at 3.
        ++lines_read;
        if (got == ScriptDriver::LineRead::TooLong) {
            engine::standard_output().write(ScriptDriver::too_long(lines_read) + "\n");
            too_long = true;
            break;
        }
        // "\r" is among the blanks, so an empty line in a file with Windows line ends is skipped
        // too. A comment may be indented, as its "#" is looked for at the first character that is
        // not blank.
        const auto at = line.find_first_not_of(" \t\r");
        if (at != std::string::npos && line[at] != '#') return true;
    }
    line.clear();
    return false;
}

int run_headless(const Options& given, const engine::AdSettings& given_ads, std::FILE* script) {
    Options o = given;
    engine::AdSettings ads = given_ads;
    std::string first;
    long long lines_read = 0;
    bool too_long = false;
    const bool any = next_command(script, first, lines_read, too_long);
    if (too_long) return kExitFailed;
    // A replay brings the run's own settings, and the saved keys it began with.
    std::vector<std::pair<std::string, long long>> setup;  // with their line numbers
    const long long first_number = lines_read;
    std::string error;
    const auto replay = any ? parse_replay_header(first, &error) : std::nullopt;
    if (!error.empty()) {
        say("bankshot: " + error + "\n");
        return kExitFailed;
    }
    if (replay) {
        if (replay->version != BANKSHOT_VERSION) {
            say("bankshot: this replay was recorded by bankshot " + replay->version + "; this is bankshot " +
                BANKSHOT_VERSION + ", which may play it differently, so it is not played\n");
            return kExitFailed;
        }
        const auto parsed = engine::AdSettings::parse(replay->ads, engine::AdSettings{}, &error);
        if (!parsed) {
            say("bankshot: the replay's ads=: " + error + "\n");
            return kExitFailed;
        }
        ads = *parsed;
        o.seed = replay->seed;
        o.width = replay->width;
        o.height = replay->height;
        o.scene = replay->scene;
        for (std::string line; next_command(script, line, lines_read, too_long);) {
            const auto b = line.find_first_not_of(" \t\r"), e = line.find_last_not_of(" \t\r");
            if (line.substr(b, e - b + 1) == "start") break;
            setup.emplace_back(line, lines_read);
        }
        if (too_long) return kExitFailed;
        first.clear();
    }
    headless::HeadlessBackend backend;
    engine::Engine engine(engine_options(o, ads), backend);
    ScriptDriver driver(engine, engine::standard_output(), &backend);
    driver.set_script(o.script);
    for (const auto& [line, number] : setup) {
        if (line.compare(line.find_first_not_of(" \t\r"), 6, "prefs ") != 0) {
            say("bankshot: before start a replay holds saved keys only, not \"" + line + "\"\n");
            return kExitFailed;
        }
        if (!driver.execute(line, number)) return kExitFailed;
    }
    if (!start_game(engine, o)) return kExitFailed;
    if (!first.empty() && !driver.execute(first, first_number)) return kExitFailed;
    if (engine.quit_requested()) return kExitOk;
    return driver.run(script, lines_read + 1);
}

// Played when there is no window to open: the content's own demo script.
int run_demo(const Options& o, const engine::AdSettings& ads) {
    const std::string file = engine::join_path(o.content_dir, "demo.txt");
    const ScriptFile demo(std::fopen(file.c_str(), "re"));
    if (!demo) {
        say("bankshot: there is no demo to play: cannot read " + file + "\n");
        return kExitFailed;
    }
    Options with_demo = o;
    with_demo.script = file;
    return run_headless(with_demo, ads, demo.get());
}

#ifdef BANKSHOT_HAVE_WINDOW
// SDL falls back to its invisible offscreen driver when there is no display,
// which would leave a game running that nobody can see. A driver chosen in
// SDL_VIDEODRIVER (kmsdrm on a console, say) is taken at its word.
bool display_available() {
    for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* v = std::getenv(name);
        if (v && *v) return true;
    }
    return false;
}

// A player who started the game from a menu reads no standard error: a game
// that would open its window for play says why it will not start in a box
// too. A script's or a screenshot's caller reads standard error, and a box
// would hold it up.
bool window_session(const Options& o) {
    return !o.headless && o.screenshot.empty() && o.script.empty() && display_available();
}

engine::WindowOptions window_options(const Options& o, bool offscreen) {
    engine::WindowOptions w;
    w.width = o.width;
    w.height = o.height;
    w.fullscreen = o.fullscreen;
    w.offscreen = offscreen;
    w.content_dir = o.content_dir;
    w.glyph_file = default_glyph_file();
    if (!offscreen) w.geometry_file = engine::join_path(o.data_dir, "window.json");
    w.size_given = o.window_given;
    return w;
}

// The game in a window the player sees: the script first, when there is
// one, then the player's turn until the window closes.
// The watch outlives the engine that draws through `watched`.
int play_in_window(engine::Engine& engine, engine::WindowBackend& backend, WatchedBackend& watched,
                   std::unique_ptr<SceneWatch>& watch, const Options& o, std::FILE* script, DataDirLock& lock) {
    // From here a second launch on this data directory brings this window to the front.
    lock.announce_window();
    const auto shown_when_asked = [&] {
        if (DataDirLock::take_show_request()) backend.raise();
    };
    if (script) {
        ScriptDriver driver(engine, engine::standard_output());
        driver.set_script(o.script);
        driver.set_before_frame([&] { backend.follow_window(engine); });
        if (driver.run(script) != kExitOk) return kExitFailed;
        if (engine.quit_requested()) return kExitOk;
    }
    // Nobody reads the log or the events from here on; the files get them.
    engine.log().stop_keeping_unread();
    engine.analytics().stop_keeping_unread();
    if (!o.watch) return backend.run(engine, shown_when_asked);
    // The watch draws its mistakes over the picture.
    watch = std::make_unique<SceneWatch>(engine, o.content_dir, engine::standard_error());
    watched.show_mistakes_of(watch.get());
    auto last = std::chrono::steady_clock::now();
    return backend.run(engine, [&] {
        shown_when_asked();
        // Twice a second is quick enough for a designer and costs nothing.
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::milliseconds(500)) return;
        last = now;
        watch->poll();
    });
}

// Off screen: the script, then --after's game time, then the picture.
int take_screenshot(engine::Engine& engine, engine::WindowBackend& backend, const Options& o, std::FILE* script) {
    ScriptDriver driver(engine, engine::standard_output());
    driver.set_script(o.script);
    if (script && driver.run(script) != kExitOk) return kExitFailed;
    const long long wanted = static_cast<long long>(std::ceil(o.after / ScriptDriver::kFrame - 1e-6));
    for (long long f = driver.frames_run(); f < wanted; ++f) engine.frame(ScriptDriver::kFrame);
    // At least one frame, so that there is a picture to save.
    if (driver.frames_run() == 0 && wanted == 0) engine.frame(ScriptDriver::kFrame);
    std::string error;
    if (!backend.save_png(o.screenshot, &error)) {
        say("bankshot: cannot save the screenshot: " + error + "\n");
        return kExitFailed;
    }
    return kExitOk;
}

int run_window(const Options& o, const engine::AdSettings& ads, std::FILE* script, DataDirLock& lock) {
    const bool offscreen = !o.screenshot.empty();
    if (offscreen) {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
    if (!offscreen && !display_available()) {
        say(std::string("bankshot: no display (DISPLAY and WAYLAND_DISPLAY are not set); playing ") +
            (script ? "the script" : "a short demo") + " headless instead\n");
        return script ? run_headless(o, ads, script) : run_demo(o, ads);
    }
    engine::WindowOptions w = window_options(o, offscreen);
    std::unique_ptr<Recorder> recorder;
    if (!o.record.empty()) {
        recorder = std::make_unique<Recorder>(o.record);
        if (!recorder->ok())
            return usage_error("cannot write the replay " + o.record + ": " + std::strerror(errno));
        // Every frame the same 1/60 s, as a replay plays them.
        w.steady_frames = true;
    }
    std::string module_error;
    const auto window = open_window_module(w, module_error);
    if (!window) {
        say("bankshot: " + module_error + "\n(--headless plays without a window)\n");
        return kExitFailed;
    }
    engine::WindowBackend& backend = *window;
    if (!backend.ok()) {
        if (offscreen) {
            say("bankshot: cannot render off screen: " + backend.error() + "\n");
            return kExitFailed;
        }
        // No display (a server, a container): still show that the game runs.
        say("bankshot: cannot open the window (" + backend.error() + "); playing " +
            (script ? "the script" : "a short demo") + " headless instead\n");
        return script ? run_headless(o, ads, script) : run_demo(o, ads);
    }
    std::unique_ptr<SceneWatch> watch;
    WatchedBackend watched(backend);
    engine::Engine engine(engine_options(o, ads), o.watch ? static_cast<engine::Backend&>(watched) : backend);
    engine.set_screen_size(backend.game_width(), backend.game_height());
    if (recorder) {
        recorder->begin({BANKSHOT_VERSION, o.seed, ads_text(ads), backend.game_width(), backend.game_height(), o.scene},
                        engine);
        engine.set_recorder(recorder.get());
    }
    if (!start_game(engine, o)) return kExitFailed;
    if (offscreen) return take_screenshot(engine, backend, o, script);
    return play_in_window(engine, backend, watched, watch, o, script, lock);
}
#endif

// A refusal to start: exit 2, said on standard error and, in a window session, in a box.
int refuse(const Options& o, const std::string& message) {
    usage_error(message);
#ifdef BANKSHOT_HAVE_WINDOW
    std::string error;
    // A box as wide as the line would run off the screen: broken at blanks.
    std::string text = message;
    for (std::size_t start = 0, blank; (blank = text.find(' ', start + 64)) != std::string::npos; start = blank + 1)
        text[blank] = '\n';
    if (window_session(o) && !show_message_box("Bankshot cannot start", text, error))
        say("bankshot: " + error + "\n");
#else
    (void)o;
#endif
    return kExitUsage;
}

}  // namespace

int run_program(int argc, const char* const* argv) {
    Options o;
    if (auto code = parse_command_line(argc, argv, o, engine::standard_output(), engine::standard_error())) return *code;

    engine::AdSettings ads;
    if (!o.ads.empty()) {
        std::string error;
        auto parsed = engine::AdSettings::parse(o.ads, ads, &error);
        if (!parsed) return usage_error(error);
        ads = *parsed;
    }
    if (!engine::is_directory(o.content_dir))
        return refuse(o, "no content directory at " + o.content_dir + " (see --content)");

    if (o.check_content) return check_content(o, ads);

    std::string why;
    if (!check_data_dir(o.data_dir, why))
        return refuse(o, "cannot write to the data directory " + o.data_dir + ": " + why);
    DataDirLock lock;  // held until the game ends
    if (!lock.acquire(o.data_dir, why)) {
#ifdef BANKSHOT_HAVE_WINDOW
        if (window_session(o) && lock.ask_holder_to_show()) why += " (its window is brought to the front)";
#endif
        return refuse(o, why);
    }

    ScriptFile script;
    if (!o.script.empty()) {
        script = open_script(o.script);
        if (!script) return kExitUsage;
    }

#ifdef BANKSHOT_HAVE_WINDOW
    if (!o.headless) return run_window(o, ads, script.get(), lock);
#else
    if (!o.headless && !o.screenshot.empty())
        return usage_error("--screenshot needs the window backend, and this build has none");
    if (!o.headless) {
        say("bankshot: this build has no window; playing a short demo headless instead "
            "(--headless --script FILE plays your own)\n");
        if (!script) return run_demo(o, ads);
    }
#endif
    if (script) return run_headless(o, ads, script.get());
    // Headless with no script: the demo shows that the game runs.
    return run_demo(o, ads);
}

}  // namespace bankshot::app
