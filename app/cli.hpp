// The command line of the bankshot program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bankshot::engine {
class TextOut;
}

namespace bankshot::app {

// The headless screen, in pixels: a 9:16 phone.
inline constexpr int kHeadlessWidth = 1080;
inline constexpr int kHeadlessHeight = 1920;

struct Options {
    bool headless = false;
    std::string script;                  // a file, "-" for standard input, empty for none
    int scene = 0;
    std::string data_dir;
    std::string content_dir;
    std::uint64_t seed = 1;
    bool verbose = false;
    bool check_content = false;
    std::string ads;                     // AdSettings text, empty for the defaults
    int width = 540;   // the window; headless runs use kHeadlessWidth x kHeadlessHeight
    int height = 960;
    bool fullscreen = false;
    bool window_given = false;           // --window was given: it wins over the kept window size
    std::string screenshot;
    std::string record;        // write the window's play as a replay here
    double after = 0.0;                  // seconds of game time before the screenshot
    bool watch = false;                  // reload the scene when its content files change
};

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;   // a failed script command, broken content, a missing scene
inline constexpr int kExitUsage = 2;    // bad options, unreadable script, unwritable data directory

// The data directory when --data-dir is not given: $XDG_DATA_HOME/bankshot,
// else ~/.local/share/bankshot.
std::string default_data_dir();

// The content directory when --content is not given: $BANKSHOT_CONTENT if
// set, else the installed content beside the program (prefix/share/bankshot
// for prefix/bin/bankshot, wherever the prefix was moved), else, for a
// program still in its build tree, the checkout's content/.
std::string default_content_dir();

// The glyph file the window draws texts with: beside the installed content
// (prefix/share/bankshot/glyphs.bin), else, for a program still in its
// build tree, the one the build made there.
std::string default_glyph_file();

// Fills `options` from the command line. Returns an exit code when the
// program ends here (--help, --version, a mistake), having printed why.
std::optional<int> parse_command_line(int argc, const char* const* argv, Options& options, engine::TextOut& out,
                                      engine::TextOut& err);

// Everything main() does.
int run_program(int argc, const char* const* argv);

}  // namespace bankshot::app
