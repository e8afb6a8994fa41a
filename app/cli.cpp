// The only file that sees CLI11: it is slow to compile.
#include "app/cli.hpp"

#include <CLI/CLI.hpp>
#include <cstdlib>
#include <charconv>
#include <limits>

namespace bankshot::app {

std::filesystem::path default_data_dir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and is ignored, as the XDG rules say.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) return std::filesystem::path(xdg) / "bankshot";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "bankshot";
    return {};
}

std::filesystem::path default_content_dir() {
    namespace fs = std::filesystem;
    const char* env = std::getenv("BANKSHOT_CONTENT");
    if (env && *env) return env;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return BANKSHOT_SOURCE_CONTENT_DIR;
    const fs::path here = program.parent_path();
    const fs::path installed = (here / BANKSHOT_INSTALLED_CONTENT).lexically_normal();
    if (fs::is_directory(installed, ec)) return installed;
    if (fs::equivalent(here, BANKSHOT_BUILD_DIR, ec)) return BANKSHOT_SOURCE_CONTENT_DIR;
    return installed;  // missing: the error then names where it belongs
}

std::filesystem::path default_glyph_file() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return BANKSHOT_BUILD_GLYPH_FILE;
    const fs::path here = program.parent_path();
    // Installed beside the content: it is not content a player points
    // --content at, so it is found from the program alone.
    const fs::path installed = (here / BANKSHOT_INSTALLED_CONTENT / "glyphs.bin").lexically_normal();
    if (fs::is_regular_file(installed, ec)) return installed;
    if (fs::equivalent(here, BANKSHOT_BUILD_DIR, ec)) return BANKSHOT_BUILD_GLYPH_FILE;
    return installed;  // missing: the warning then names where it belongs
}

namespace {

// "WxH" with two whole numbers.
bool parse_size(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    auto whole = [](const char* first, const char* last, int& out) {
        if (first == last || last - first > 5) return false;
        auto res = std::from_chars(first, last, out);
        return res.ec == std::errc() && res.ptr == last && *first != '-' && *first != '+';
    };
    return whole(text.data(), text.data() + x, width) && whole(text.data() + x + 1, text.data() + text.size(), height);
}

// A whole number that fits `T`, digits only: no sign, no blanks, no wrapping.
template <class T>
bool whole_number(const std::string& text, T& out) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    T v{};
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
    out = v;
    return true;
}

}  // namespace

std::optional<int> parse_command_line(int argc, const char* const* argv, Options& o, std::ostream& out,
                                      std::ostream& err) {
    CLI::App app{"Bankshot: drag to aim, release to launch, get the balls into the goal.", "bankshot"};
    app.set_version_flag("--version", std::string("bankshot ") + BANKSHOT_VERSION);

    std::string window = std::to_string(o.width) + "x" + std::to_string(o.height);
    std::string data_dir, content_dir = default_content_dir().string(), screenshot, record;
    // Read as text and checked below, so that a mistake gets a message of our own.
    std::string scene = std::to_string(o.scene), seed = std::to_string(o.seed);
    app.add_flag("--headless", o.headless, "Run with no window (deterministic; for scripts and tests)");
    app.add_option("--script", o.script, "Play commands from FILE, one a line ('-' reads standard input)")
        ->type_name("FILE");
    app.add_option("--scene", scene, "Start at this scene (build index)")->type_name("N")->capture_default_str();
    app.add_option("--data-dir", data_dir,
                   "Where preferences, analytics.jsonl and bankshot.log live "
                   "(default $XDG_DATA_HOME/bankshot or ~/.local/share/bankshot)")
        ->type_name("DIR");
    app.add_option("--content", content_dir, "Content directory with scenes/ and templates/ "
                   "(default $BANKSHOT_CONTENT, else the installed one beside the program)")
        ->type_name("DIR")
        ->capture_default_str();
    app.add_option("--seed", seed, "Seed of the random numbers")->type_name("N")->capture_default_str();
    app.add_flag("--verbose", o.verbose, "Echo the debug log to standard error");
    app.add_flag("--check-content", o.check_content,
                 "Load every scene and template, print every mistake, and exit (1 if any)");
    app.add_option("--ads", o.ads, "Simulated ad networks: primary=fill|nofill,secondary=fill|nofill,delay=SECONDS")
        ->type_name("SETTINGS");
    app.add_flag("--watch", o.watch,
                 "In the window: reload the scene when one of its content files changes (keeping the data "
                 "directory); broken content shows its mistakes over the last good scene");
    app.add_option("--window", window, "Window size in pixels")->type_name("WxH")->capture_default_str();
    app.add_flag("--fullscreen", o.fullscreen, "Open the window full screen");
    app.add_option("--screenshot", screenshot, "Render off screen and save the picture as a PNG")
        ->type_name("FILE");
    app.add_option("--record", record,
                   "Write what the player does in the window as a replay, for --headless --script FILE")
        ->type_name("FILE");
    app.add_option("--after", o.after, "Seconds of game time to play before the screenshot")
        ->type_name("SECONDS")
        ->check(CLI::Range(0.0, 86400.0));

    auto usage_error = [&](const std::string& message) {
        err << "bankshot: " << message << "\nRun 'bankshot --help' for the options.\n";
        return std::optional<int>(kExitUsage);
    };

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e, out, err);  // --help, --version
        return usage_error(e.what());
    }

    if (!whole_number(scene, o.scene))
        return usage_error("--scene must be a build index, a whole number from 0 to " +
                           std::to_string(std::numeric_limits<int>::max()) + ", not \"" + scene + "\"");
    if (!whole_number(seed, o.seed))
        return usage_error("--seed must be a whole number from 0 to " +
                           std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not \"" + seed + "\"");
    if (app.count("--data-dir") && data_dir.empty())
        return usage_error("--data-dir needs a directory; leave it out for the default one");
    o.window_given = app.count("--window") > 0;
    if (!parse_size(window, o.width, o.height))
        return usage_error("--window must look like 540x960, not \"" + window + "\"");
    // With no window the game plays on a phone-sized screen unless told otherwise.
    if (o.headless && !app.count("--window")) {
        o.width = kHeadlessWidth;
        o.height = kHeadlessHeight;
    }
    if (o.width < 90 || o.height < 160 || o.width > 16384 || o.height > 16384)
        return usage_error("--window must be between 90x160 and 16384x16384");

    if (app.count("--after") && screenshot.empty()) return usage_error("--after needs --screenshot FILE");
    if (!screenshot.empty() && o.headless)
        return usage_error("--screenshot draws through the window backend and cannot go with --headless");
    if (o.watch && (o.headless || !screenshot.empty() || o.check_content))
        return usage_error("--watch reloads the scene in the window: it cannot go with --headless, --screenshot "
                           "or --check-content");
    if (app.count("--record") && record.empty()) return usage_error("--record needs a file name");
    if (!record.empty() && (o.headless || !screenshot.empty() || app.count("--script") || o.check_content || o.watch))
        return usage_error("--record writes down a player at the window; it cannot go with --headless, "
                           "--screenshot, --script, --watch or --check-content");
    if (app.count("--script") && o.script.empty()) return usage_error("--script needs a file name or '-'");

    o.content_dir = content_dir;
    o.screenshot = screenshot;
    o.record = record;
    o.data_dir = data_dir.empty() ? default_data_dir() : std::filesystem::path(data_dir);
    if (o.data_dir.empty() && !o.check_content)
        return usage_error("no data directory: set --data-dir, XDG_DATA_HOME or HOME");
    return std::nullopt;
}

}  // namespace bankshot::app
