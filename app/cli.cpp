// The command line, read by hand. The parser library it replaced built
// streams and the locale at start-up; its help text and its messages are
// kept as they were, so scripts that read them go on working.
#include "app/cli.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <limits>
#include <vector>

#include "engine/file_io.hpp"

namespace bankshot::app {

std::string default_data_dir() {
    using engine::join_path;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is invalid and is ignored, as the XDG rules say.
    if (xdg && *xdg == '/') return join_path(xdg, "bankshot");
    const char* home = std::getenv("HOME");
    if (home && *home) return join_path(join_path(join_path(home, ".local"), "share"), "bankshot");
    return {};
}

namespace {

// What the build installs in the program's share directory: the installed
// copy when `present` finds it there, else, for a program still in its
// build tree, the build's own; else where the installed one belongs, so
// that the error names it.
std::string installed_or_built(const std::string& relative, const char* built,
                               bool (*present)(const std::string&)) {
    const std::string program = engine::read_link("/proc/self/exe");
    if (program.empty()) return built;
    const std::string here = engine::parent_path(program);
    const std::string installed = engine::normal_path(engine::join_path(here, relative));
    if (present(installed)) return installed;
    if (engine::same_file(here, BANKSHOT_BUILD_DIR)) return built;
    return installed;
}

}  // namespace

std::string default_content_dir() {
    const char* env = std::getenv("BANKSHOT_CONTENT");
    if (env && *env) return env;
    return installed_or_built(BANKSHOT_INSTALLED_CONTENT, BANKSHOT_SOURCE_CONTENT_DIR, engine::is_directory);
}

// Installed beside the content: it is not content a player points --content
// at, so it is found from the program alone.
std::string default_glyph_file() {
    return installed_or_built(engine::join_path(BANKSHOT_INSTALLED_CONTENT, "glyphs.bin"), BANKSHOT_BUILD_GLYPH_FILE,
                              engine::is_regular_file);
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

// What the command line knows, in the order the help lists it and the
// values are read.
enum Which {
    kHelp, kVersion, kHeadless, kScript, kScene, kDataDir, kContent, kSeed, kVerbose, kCheckContent, kAds, kWatch,
    kWindow, kFullscreen, kScreenshot, kRecord, kAfter, kOptionCount
};

struct Option {
    Option() = default;
    Option(const char* name, const char* type, const char* help, std::string shown_default = {})
        : name(name), type(type), help(help), shown_default(std::move(shown_default)) {}

    const char* name = "";       // as the help shows it
    const char* type = nullptr;  // the value's name in the help; none for a flag
    const char* help = "";
    std::string shown_default;       // shown after the type
    std::vector<std::string> given;  // every value given, in order

    bool is_flag() const { return type == nullptr; }
};

using OptionTable = std::vector<Option>;

std::string help_text(const OptionTable& options) {
    std::string out = "Bankshot: drag to aim, release to launch, get the balls into the goal.\n"
                      "Usage: bankshot [OPTIONS]\n\nOptions:\n";
    constexpr std::size_t kColumn = 30;
    for (const Option& o : options) {
        std::string left = std::string("  ") + o.name;
        if (o.type) left.append(" ").append(o.type);
        if (!o.shown_default.empty()) left.append("=").append(o.shown_default);
        if (left.size() >= kColumn) left.append("\n").append(kColumn, ' ');
        else left.resize(kColumn, ' ');
        out += left + o.help + "\n";
    }
    return out + "\n";
}

// A flag's value: the words true, on, yes, enable and their opposites, a
// single letter or digit, or a whole number that counts as true above zero.
std::optional<bool> flag_value(const std::string& given) {
    std::string v = given;
    for (char& c : v)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (v.size() == 1) {
        const char c = v[0];
        if (c >= '1' && c <= '9') return true;
        if (c == '0' || c == 'f' || c == 'n' || c == '-') return false;
        if (c == 't' || c == 'y' || c == '+') return true;
        return std::nullopt;
    }
    if (v == "true" || v == "on" || v == "yes" || v == "enable") return true;
    if (v == "false" || v == "off" || v == "no" || v == "disable") return false;
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    if (end == v.c_str()) return std::nullopt;
    if (errno == ERANGE) return given[0] != '-';  // a number all the same: only its sign counts
    return n > 0;
}

// Seconds of game time: any number strtod reads whole, within a day.
bool seconds_in_range(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || std::isnan(v) || v < 0.0 || v > 86400.0) return false;
    out = v;
    return true;
}

}  // namespace

std::optional<int> parse_command_line(int argc, const char* const* argv, Options& o, engine::TextOut& out,
                                      engine::TextOut& err) {
    std::string window = std::to_string(o.width) + "x" + std::to_string(o.height);
    // Read as text and checked below, so that a mistake gets a message of our own.
    std::string scene = std::to_string(o.scene), seed = std::to_string(o.seed);

    OptionTable options(kOptionCount);
    options[kHelp] = {"-h,--help", nullptr, "Print this help message and exit"};
    options[kVersion] = {"--version", nullptr, "Display program version information and exit"};
    options[kHeadless] = {"--headless", nullptr, "Run with no window (deterministic; for scripts and tests)"};
    options[kScript] = {"--script", "FILE", "Play commands from FILE, one a line ('-' reads standard input)"};
    options[kScene] = {"--scene", "N", "Start at this scene (build index)", scene};
    options[kDataDir] = {"--data-dir", "DIR",
                         "Where preferences, analytics.jsonl and bankshot.log live "
                         "(default $XDG_DATA_HOME/bankshot or ~/.local/share/bankshot)"};
    options[kContent] = {"--content", "DIR",
                         "Content directory with scenes/ and templates/ "
                         "(default $BANKSHOT_CONTENT, else the installed one beside the program)",
                         default_content_dir()};
    options[kSeed] = {"--seed", "N", "Seed of the random numbers", seed};
    options[kVerbose] = {"--verbose", nullptr, "Echo the debug log to standard error"};
    options[kCheckContent] = {"--check-content", nullptr,
                              "Load every scene and template, print every mistake, and exit (1 if any)"};
    options[kAds] = {"--ads", "SETTINGS",
                     "Simulated ad networks: primary=fill|nofill,secondary=fill|nofill,delay=SECONDS"};
    options[kWatch] = {"--watch", nullptr,
                       "In the window: reload the scene when one of its content files changes (keeping the data "
                       "directory); broken content shows its mistakes over the last good scene"};
    options[kWindow] = {"--window", "WxH", "Window size in pixels", window};
    options[kFullscreen] = {"--fullscreen", nullptr, "Open the window full screen"};
    options[kScreenshot] = {"--screenshot", "FILE", "Render off screen and save the picture as a PNG"};
    options[kRecord] = {"--record", "FILE",
                        "Write what the player does in the window as a replay, for --headless --script FILE"};
    options[kAfter] = {"--after", "SECONDS:FLOAT in [0 - 86400]", "Seconds of game time to play before the screenshot"};

    auto usage_error = [&](const std::string& message) {
        err.write("bankshot: " + message + "\nRun 'bankshot --help' for the options.\n");
        return std::optional<int>(kExitUsage);
    };
    auto long_name = [](const Option& opt) {
        const std::string n = opt.name;
        return n.substr(n.rfind("--"));
    };

    // Words that are no option, kept as given for the message.
    std::vector<std::string> extras;
    std::size_t unexpected = 0;
    bool options_ended = false;
    std::deque<std::string> args(argv + 1, argv + argc);
    // What may follow a leading dash or two for a word to name an option.
    auto starts_name = [](char c) { return c != '-' && c != '!' && c != ' ' && c != '\n'; };
    while (!args.empty()) {
        const std::string arg = std::move(args.front());
        args.pop_front();
        if (options_ended || arg == "--") {
            // Only the first "--" is no mistake by itself; after it every word is one.
            extras.push_back(arg);
            if (options_ended) ++unexpected;
            options_ended = true;
            continue;
        }
        Option* opt = nullptr;
        std::string value, rest;
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0 && starts_name(arg[2])) {
            const auto eq = arg.find('=');
            const std::string name = arg.substr(0, eq);
            if (eq != std::string::npos) value = arg.substr(eq + 1);
            for (Option& candidate : options)
                if (long_name(candidate) == name) opt = &candidate;
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == 'h') {
            opt = &options[kHelp];
            rest = arg.substr(2);  // more short flags run together: each is read in turn
        }
        if (!opt) {
            extras.push_back(arg);
            ++unexpected;
            continue;
        }
        if (opt->is_flag()) {
            opt->given.push_back(value.empty() || value == "{}" ? "true" : value);
            if (!rest.empty()) args.push_front("-" + rest);
            continue;
        }
        if (value.empty()) {
            if (args.empty()) return usage_error(long_name(*opt) + ": 1 required " + opt->type + " missing");
            // Taken whatever it is, a word with dashes too.
            value = std::move(args.front());
            args.pop_front();
        }
        opt->given.push_back(value);
    }

    // The values, in the order the options are listed.
    bool* flags[kOptionCount] = {};
    flags[kHeadless] = &o.headless;
    flags[kVerbose] = &o.verbose;
    flags[kCheckContent] = &o.check_content;
    flags[kWatch] = &o.watch;
    flags[kFullscreen] = &o.fullscreen;
    std::string data_dir, content_dir = options[kContent].shown_default, screenshot, record;
    std::string* texts[kOptionCount] = {};
    texts[kScript] = &o.script;
    texts[kScene] = &scene;
    texts[kDataDir] = &data_dir;
    texts[kContent] = &content_dir;
    texts[kSeed] = &seed;
    texts[kAds] = &o.ads;
    texts[kWindow] = &window;
    texts[kScreenshot] = &screenshot;
    texts[kRecord] = &record;
    for (int i = kVersion; i < kOptionCount; ++i) {
        const Option& opt = options[i];
        if (opt.given.empty()) continue;
        const std::string name = long_name(opt);
        if (opt.is_flag()) {
            const auto on = flag_value(opt.given.back());
            if (!on) {
                std::string all;
                for (std::size_t k = 0; k < opt.given.size(); ++k) all += (k ? "," : "") + opt.given[k];
                return usage_error("Could not convert: " + name + " = " + all);
            }
            if (i == kVersion && *on) {
                out.write(std::string("bankshot ") + BANKSHOT_VERSION + "\n");
                return kExitOk;
            }
            if (flags[i]) *flags[i] = *on;
            continue;
        }
        double seconds = 0.0;
        if (i == kAfter)
            for (const auto& g : opt.given)
                if (!seconds_in_range(g, seconds))
                    return usage_error(name + ": Value " + g + " not in range 0.000000 to 86400.000000");
        if (opt.given.size() > 1)
            return usage_error(name + ": At Most 1 required but received " + std::to_string(opt.given.size()));
        if (i == kAfter) o.after = seconds;
        else *texts[i] = opt.given.back();
    }
    if (!options[kHelp].given.empty()) {
        out.write(help_text(options));
        return kExitOk;
    }
    if (unexpected > 0) {
        std::string list;
        for (auto it = extras.rbegin(); it != extras.rend(); ++it) list += (it != extras.rbegin() ? " " : "") + *it;
        return usage_error(std::string(extras.size() > 1 ? "The following arguments were not expected: "
                                                         : "The following argument was not expected: ") +
                           list);
    }
    auto given = [&](Which w) { return !options[w].given.empty(); };

    if (!whole_number(scene, o.scene))
        return usage_error("--scene must be a build index, a whole number from 0 to " +
                           std::to_string(std::numeric_limits<int>::max()) + ", not \"" + scene + "\"");
    if (!whole_number(seed, o.seed))
        return usage_error("--seed must be a whole number from 0 to " +
                           std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not \"" + seed + "\"");
    if (given(kDataDir) && data_dir.empty())
        return usage_error("--data-dir needs a directory; leave it out for the default one");
    o.window_given = given(kWindow);
    if (!parse_size(window, o.width, o.height))
        return usage_error("--window must look like 540x960, not \"" + window + "\"");
    // With no window the game plays on a phone-sized screen unless told otherwise.
    if (o.headless && !given(kWindow)) {
        o.width = kHeadlessWidth;
        o.height = kHeadlessHeight;
    }
    if (o.width < 90 || o.height < 160 || o.width > 16384 || o.height > 16384)
        return usage_error("--window must be between 90x160 and 16384x16384");

    if (given(kAfter) && screenshot.empty()) return usage_error("--after needs --screenshot FILE");
    if (!screenshot.empty() && o.headless)
        return usage_error("--screenshot draws through the window backend and cannot go with --headless");
    if (o.watch && (o.headless || !screenshot.empty() || o.check_content))
        return usage_error("--watch reloads the scene in the window: it cannot go with --headless, --screenshot "
                           "or --check-content");
    if (given(kRecord) && record.empty()) return usage_error("--record needs a file name");
    if (!record.empty() && (o.headless || !screenshot.empty() || given(kScript) || o.check_content || o.watch))
        return usage_error("--record writes down a player at the window; it cannot go with --headless, "
                           "--screenshot, --script, --watch or --check-content");
    if (given(kScript) && o.script.empty()) return usage_error("--script needs a file name or '-'");

    o.content_dir = content_dir;
    o.screenshot = screenshot;
    o.record = record;
    o.data_dir = data_dir.empty() ? default_data_dir() : data_dir;
    if (o.data_dir.empty() && !o.check_content)
        return usage_error("no data directory: set --data-dir, XDG_DATA_HOME or HOME");
    return std::nullopt;
}

}  // namespace bankshot::app
