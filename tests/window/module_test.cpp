// The window backend is a module that the program opens only for a window:
// runs without one load none of the window's libraries, a window loads the
// module, and a missing or broken module is reported rather than crashed on.
#include <dlfcn.h>
#include <zlib.h>

#include <functional>

#include "app/app_support.hpp"
#include "window/xvfb_support.hpp"

namespace bankshot::testing {
namespace {

// The shared objects a run started, as the dynamic loader reports them.
std::vector<std::string> loaded_objects(const std::string& loader_log) {
    std::vector<std::string> out;
    std::istringstream in(loader_log);
    for (std::string line; std::getline(in, line);)
        if (const auto at = line.find("calling init: "); at != std::string::npos) out.push_back(line.substr(at + 14));
    return out;
}

bool any_named(const std::vector<std::string>& objects, const std::string& part) {
    for (const auto& o : objects)
        if (o.find(part) != std::string::npos) return true;
    return false;
}

const char* const kWindowLibraries[] = {"bankshot-window", "libSDL2", "libfontconfig", "libfreetype"};

TEST(WindowModule, RunsWithoutAWindowLoadNoneOfItsLibraries) {
    TempDir data;
    const std::string content = BANKSHOT_CONTENT_DIR;
    const struct {
        const char* what;
        std::vector<std::string> args;
    } runs[] = {
        {"--version", {"--version"}},
        {"--help", {"--help"}},
        {"--check-content", {"--check-content", "--content", content}},
        {"a headless script", headless_args("-", content, 5, data.path())},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.what);
        const RunResult r = run_bankshot(run.args, "wait 0.1\nscene\n", "LD_DEBUG=libs");
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const auto objects = loaded_objects(r.err);
        ASSERT_TRUE(any_named(objects, "libbox2d")) << "the loader's report was read:\n" << r.err;
        for (const char* lib : kWindowLibraries) EXPECT_FALSE(any_named(objects, lib)) << lib << " was loaded";
    }
}

TEST(WindowModule, AScreenshotLoadsTheModuleBesideTheProgram) {
    TempDir dir;
    const RunResult r = run_bankshot({"--screenshot", (dir / "shot.png").string(), "--content", BANKSHOT_CONTENT_DIR,
                                      "--scene", "5", "--data-dir", (dir / "data").string()},
                                     "", "LD_DEBUG=libs");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "shot.png"));
    const auto objects = loaded_objects(r.err);
    const fs::path beside = fs::path(BANKSHOT_BINARY).parent_path() / "bankshot-window.so";
    EXPECT_TRUE(any_named(objects, beside.string())) << r.err;
    EXPECT_TRUE(any_named(objects, "libSDL2")) << r.err;
    // Texts are drawn from the game's own glyph file, which the program in
    // its build tree finds there.
    for (const char* lib : {"libfreetype", "libfontconfig"}) EXPECT_FALSE(any_named(objects, lib)) << r.err;
    EXPECT_EQ(r.err.find("no text"), std::string::npos) << r.err;
}

TEST(WindowModule, ARealWindowMapsTheModuleAndSdl) {
    if (!have_tool("Xvfb") || !have_tool("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    TempDir dir;
    run_under_xvfb(dir, "open_window --scene 5\ncp /proc/$pid/maps \"$DIR/maps.txt\"\nkill $pid\nwait $pid\n");
    const std::string maps = slurp(dir / "maps.txt");
    EXPECT_NE(maps.find("/bankshot-window.so"), std::string::npos) << maps;
    EXPECT_NE(maps.find("libSDL2"), std::string::npos) << maps;
    EXPECT_EQ(maps.find("libfreetype"), std::string::npos) << maps;
    EXPECT_NE(maps.find("/libz.so"), std::string::npos) << maps;  // the module links zlib for its pictures
}

// The file of the library this test process took zlib from: a real shared
// object that is not a window module.
fs::path zlib_file() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&zlibVersion), &info) == 0 || !info.dli_fname) return {};
    return info.dli_fname;
}

TEST(WindowModule, AMissingOrBrokenModuleIsNamedWithTheLoadersWordsAndHeadlessStillPlays) {
    const struct {
        const char* what;
        std::function<void(const fs::path& module)> make;  // puts a file where the module belongs
        std::string said;
    } cases[] = {
        {"missing", [](const fs::path&) {}, "the window module is missing"},
        {"not a shared object",
         [](const fs::path& m) { std::ofstream(m) << std::string(200, 'x'); },
         "invalid ELF header"},
        {"a library without the entry point",
         [](const fs::path& m) { fs::copy_file(zlib_file(), m); },
         "undefined symbol: bankshot_open_window"},
        {"a module of another version",
         [](const fs::path& m) { fs::copy_file(BANKSHOT_OTHER_VERSION_WINDOW_MODULE, m); },
         "was built for another bankshot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // A copy of the program alone in a directory of its own.
        const fs::path program = dir / "bin" / "bankshot";
        fs::create_directories(program.parent_path());
        fs::copy_file(BANKSHOT_BINARY, program);
        const fs::path module = program.parent_path() / "bankshot-window.so";
        c.make(module);

        const RunResult shot = run_program(program, {"--screenshot", (dir / "shot.png").string(), "--content",
                                                     BANKSHOT_CONTENT_DIR, "--data-dir", (dir / "data").string()});
        EXPECT_EQ(shot.exit_code, 1) << shot.err;
        EXPECT_NE(shot.err.find(module.string()), std::string::npos) << shot.err;
        EXPECT_NE(shot.err.find(c.said), std::string::npos) << shot.err;
        EXPECT_FALSE(fs::exists(dir / "shot.png"));

        const RunResult headless =
            run_program(program, headless_args("-", BANKSHOT_CONTENT_DIR, 5, dir / "data"), "scene\n");
        EXPECT_EQ(headless.exit_code, 0) << headless.err;
        EXPECT_NE(headless.out.find("\"scene\":5"), std::string::npos) << headless.out;
    }
}

}  // namespace
}  // namespace bankshot::testing
