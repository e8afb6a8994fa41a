// The command line: one table of options, read with getopt_long. The help
// is made from the table, and tests hold the README's option list and the
// man page up against the help.
#include "app/cli.hpp"

#include <getopt.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

// What the command line knows, in the order the help lists it.
enum Which {
    kHeadless, kScript, kScene, kDataDir, kContent, kSeed, kVerbose, kCheckContent, kWatch, kAds, kWindow,
    kFullscreen, kScreenshot, kRecord, kAfter, kHelp, kVersion, kOptionCount
};

struct OptionRow {
    Which which;
    const char* name;   // without its dashes
    char short_name;    // 0 for none
    const char* value;  // the value's name; nullptr for a flag
    const char* help;   // lines, '\n' between them
};

constexpr OptionRow kOptions[] = {
    {kHeadless, "headless", 0, nullptr, "no window; deterministic (60 frames per second of game time)"},
    {kScript, "script", 0, "FILE", "play commands from FILE, '-' for standard input"},
    {kScene, "scene", 0, "N", "start at scene N instead of the logo screen (0)"},
    {kDataDir, "data-dir", 0, "DIR",
     "preferences (prefs.sqlite3), analytics.jsonl and bankshot.log;\n"
     "default $XDG_DATA_HOME/bankshot or ~/.local/share/bankshot;\n"
     "the last two move to NAME.1 at 4 MiB (one previous file kept)"},
    {kContent, "content", 0, "DIR",
     "scenes/ and templates/ (default: $BANKSHOT_CONTENT, else the\n"
     "installed content beside the program, else the checkout's)"},
    {kSeed, "seed", 0, "N", "seed of the random numbers (default 1; a headless run repeats exactly)"},
    {kVerbose, "verbose", 0, nullptr, "echo the debug log to standard error"},
    {kCheckContent, "check-content", 0, nullptr,
     "load every scene and template, print each mistake as\n"
     "\"file:line:column: /json/pointer: message\", exit 1 if there are any"},
    {kWatch, "watch", 0, nullptr,
     "in the window: reload the scene when one of its content files\n"
     "changes (keeping the data directory); broken content shows\n"
     "its mistakes over the last good scene"},
    {kAds, "ads", 0, "SETTINGS",
     "primary=fill|nofill,secondary=fill|nofill,delay=SECONDS\n"
     "(default both fill, delay 1: an ad loads 1 s of real time\n"
     "after it is asked for)"},
    {kWindow, "window", 0, "WxH",
     "window size (default 540x960); headless, the screen size\n"
     "(default 1080x1920)"},
    {kFullscreen, "fullscreen", 0, nullptr, "open the window full screen"},
    {kScreenshot, "screenshot", 0, "FILE", "render off screen, play the script, save a PNG"},
    {kRecord, "record", 0, "FILE", "write what the player does in the window as a replay"},
    {kAfter, "after", 0, "SECONDS", "with --screenshot: game time to play before the picture"},
    {kHelp, "help", 'h', nullptr, "print these options and exit"},
    {kVersion, "version", 0, nullptr, "print the version and exit"},
};
static_assert(std::size(kOptions) == kOptionCount);

// getopt_long's code for an option: its short letter, else past every byte.
int code_of(const OptionRow& row) { return row.short_name ? row.short_name : 256 + row.which; }

const OptionRow* row_of_code(int code) {
    for (const OptionRow& row : kOptions)
        if (code_of(row) == code) return &row;
    return nullptr;
}

std::string help_text() {
    std::string out = "Bankshot: drag to aim, release to launch, get the balls into the goal.\n\nbankshot [options]\n";
    constexpr std::size_t kColumn = 24;
    for (const OptionRow& o : kOptions) {
        std::string left = "  ";
        if (o.short_name) left.append("-").append(1, o.short_name).append(", ");
        left.append("--").append(o.name);
        if (o.value) left.append(" ").append(o.value);
        left.resize(std::max(kColumn, left.size() + 1), ' ');
        std::string help = o.help;
        for (std::size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += kColumn + 1)
            help.insert(at + 1, kColumn, ' ');
        out += left + help + "\n";
    }
    return out;
}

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

// Seconds of game time: any number strtod reads whole, within a day.
bool seconds_in_range(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || std::isnan(v) || v < 0.0 || v > 86400.0) return false;
    out = v;
    return true;
}

// The options a word that getopt_long found no single option for could be
// short for, "--s" for --script, --scene, --seed or --screenshot.
std::vector<const OptionRow*> options_starting(const std::string& word) {
    std::vector<const OptionRow*> out;
    if (word.size() <= 2 || word.compare(0, 2, "--") != 0) return out;
    const std::string prefix = word.substr(2, word.find('=') == std::string::npos ? std::string::npos
                                                                                  : word.find('=') - 2);
    for (const OptionRow& row : kOptions)
        if (std::strncmp(row.name, prefix.c_str(), prefix.size()) == 0) out.push_back(&row);
    return out;
}

// What the words of the command line said: which options were given, and
// the value of each that takes one.
struct Given {
    bool given[kOptionCount] = {};
    std::string values[kOptionCount];
    bool operator[](Which which) const { return given[which]; }
    const std::string& value(Which which) const { return values[which]; }
};

// A mistake on the command line, as the usage error tells it.
using Mistake = std::optional<std::string>;

std::string dashed(const OptionRow& row) { return std::string("--") + row.name; }

// What a word getopt_long did not take ('?') is: a value given to a flag,
// an unknown short option, a long one that could be several, or none.
std::string unknown_word(const std::string& word) {
    const bool long_word = word.compare(0, 2, "--") == 0;
    if (const OptionRow* row = row_of_code(optopt); row && long_word) return dashed(*row) + " takes no value";
    if (!long_word) return std::string("unknown option -") + char(optopt);
    const auto candidates = options_starting(word);
    if (candidates.size() > 1) {
        std::string names;
        for (std::size_t i = 0; i < candidates.size(); ++i)
            names += (i == 0 ? "" : i + 1 == candidates.size() ? " or " : ", ") + dashed(*candidates[i]);
        return word.substr(0, word.find('=')) + " could be " + names;
    }
    return "unknown option " + word.substr(0, word.find('='));
}

// One option getopt_long found, with its value in `value` (its own word,
// `own_word`, or after '=').
Mistake take_option(const OptionRow& row, const char* value, bool own_word, Given& g) {
    if (row.value) {
        // A value in a word of its own that is itself an option ("--data-dir
        // --headless") is a value left out, not a directory named so; such a
        // name can still be given as --data-dir=--headless.
        if (own_word && std::strncmp(value, "--", 2) == 0)
            return dashed(row) + " needs " + row.value + ", not the option " + value;
        if (*value == '\0') return dashed(row) + " needs " + row.value + ", not an empty value";
        if (g.given[row.which]) return dashed(row) + " is given more than once";
        g.values[row.which] = value;
    }
    g.given[row.which] = true;
    return std::nullopt;
}

// Reads every word of the command line into `g`.
Mistake read_words(int argc, const char* const* argv, Given& g) {
    std::vector<option> long_options;
    std::string short_options = ":";  // a missing value is told apart from an unknown option
    for (const OptionRow& row : kOptions) {
        long_options.push_back({row.name, row.value ? required_argument : no_argument, nullptr, code_of(row)});
        if (row.short_name) short_options.append(1, row.short_name).append(row.value ? ":" : "");
    }
    long_options.push_back({nullptr, 0, nullptr, 0});

    // getopt_long moves the words it does not take to the end, so it reads a
    // copy; it keeps its place in globals, which start over at 0.
    std::vector<std::string> words(argv, argv + argc);
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    optind = 0;
    opterr = 0;

    for (;;) {
        const int code = getopt_long(argc, args.data(), short_options.c_str(), long_options.data(), nullptr);
        if (code == -1) break;
        const std::string word = optind > 0 && optind <= argc ? args[optind - 1] : "";
        if (code == '?') return unknown_word(word);
        const OptionRow* row = row_of_code(code == ':' ? optopt : code);
        if (!row) return "unknown option " + word;
        if (code == ':') return dashed(*row) + " needs " + row->value;
        if (auto mistake = take_option(*row, optarg, row->value && optarg == args[optind - 1], g)) return mistake;
    }
    if (optind < argc) return std::string("unexpected argument \"") + args[optind] + "\"";
    return std::nullopt;
}

// The options whose values are numbers and sizes, read into `o`.
Mistake read_values(const Given& g, Options& o) {
    if (g[kScene] && !whole_number(g.value(kScene), o.scene))
        return "--scene must be a build index, a whole number from 0 to " +
               std::to_string(std::numeric_limits<int>::max()) + ", not \"" + g.value(kScene) + "\"";
    if (g[kSeed] && !whole_number(g.value(kSeed), o.seed))
        return "--seed must be a whole number from 0 to " + std::to_string(std::numeric_limits<std::uint64_t>::max()) +
               ", not \"" + g.value(kSeed) + "\"";
    o.window_given = g[kWindow];
    if (g[kWindow] && !parse_size(g.value(kWindow), o.width, o.height))
        return "--window must look like 540x960, not \"" + g.value(kWindow) + "\"";
    // With no window the game plays on a phone-sized screen unless told otherwise.
    if (o.headless && !g[kWindow]) {
        o.width = kHeadlessWidth;
        o.height = kHeadlessHeight;
    }
    if (o.width < 90 || o.height < 160 || o.width > 16384 || o.height > 16384)
        return std::string("--window must be between 90x160 and 16384x16384");
    if (g[kAfter] && !seconds_in_range(g.value(kAfter), o.after))
        return "--after must be a number of seconds from 0 to 86400, not \"" + g.value(kAfter) + "\"";
    return std::nullopt;
}

// Options that cannot go together.
Mistake check_together(const Given& g, const Options& o) {
    if (g[kAfter] && !g[kScreenshot]) return std::string("--after needs --screenshot FILE");
    if (g[kScreenshot] && o.headless)
        return std::string("--screenshot draws through the window backend and cannot go with --headless");
    if (o.watch && (o.headless || g[kScreenshot] || o.check_content))
        return std::string("--watch reloads the scene in the window: it cannot go with --headless, --screenshot "
                           "or --check-content");
    if (g[kRecord] && (o.headless || g[kScreenshot] || g[kScript] || o.check_content || o.watch))
        return std::string("--record writes down a player at the window; it cannot go with --headless, "
                           "--screenshot, --script, --watch or --check-content");
    return std::nullopt;
}

// Fills `o` from what was given; a mistake where a value is wrong.
Mistake fill(const Given& g, Options& o) {
    o.headless = g[kHeadless];
    o.verbose = g[kVerbose];
    o.check_content = g[kCheckContent];
    o.watch = g[kWatch];
    o.fullscreen = g[kFullscreen];
    o.script = g.value(kScript);
    o.ads = g.value(kAds);
    if (auto mistake = read_values(g, o)) return mistake;
    if (auto mistake = check_together(g, o)) return mistake;
    o.content_dir = g[kContent] ? g.value(kContent) : default_content_dir();
    o.screenshot = g.value(kScreenshot);
    o.record = g.value(kRecord);
    o.data_dir = g[kDataDir] ? g.value(kDataDir) : default_data_dir();
    if (o.data_dir.empty() && !o.check_content)
        return std::string("no data directory: set --data-dir, XDG_DATA_HOME or HOME");
    return std::nullopt;
}

}  // namespace

std::optional<int> parse_command_line(int argc, const char* const* argv, Options& o, engine::TextOut& out,
                                      engine::TextOut& err) {
    auto usage_error = [&](const std::string& message) {
        err.write("bankshot: " + message + "\nRun 'bankshot --help' for the options.\n");
        return std::optional<int>(kExitUsage);
    };
    Given given;
    if (auto mistake = read_words(argc, argv, given)) return usage_error(*mistake);
    if (given[kHelp]) {
        out.write(help_text());
        return kExitOk;
    }
    if (given[kVersion]) {
        out.write(std::string("bankshot ") + BANKSHOT_VERSION + "\n");
        return kExitOk;
    }
    if (auto mistake = fill(given, o)) return usage_error(*mistake);
    return std::nullopt;
}

}  // namespace bankshot::app
