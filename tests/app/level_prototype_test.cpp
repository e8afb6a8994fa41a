// A level prototyped in Python becomes a level file that loads and holds
// what the prototype built: the converter writes the parts' instances with
// their parameters where the pieces put them.
#include <cstdio>

#include "app/app_support.hpp"

namespace bankshot::testing {
namespace {

// What `command` printed; nothing when it could not run or failed.
std::string output_of(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    return ::pclose(p) == 0 ? out : std::string();
}

TEST(LevelPrototype, BecomesAFileThatLoadsWithEveryPieceInPlace) {
    const fs::path root = fs::path(BANKSHOT_CONTENT_DIR).parent_path();
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    const std::string file =
        output_of("python3 " + (root / "tools/content/gen_content.py").string() + " --level-file " +
                  (fs::path(BANKSHOT_TEST_DATA_DIR) / "content/prototype_levels.py").string() + " --print");
    ASSERT_FALSE(file.empty());

    TempDir dir;
    const fs::path content = dir.path() / "content";
    fs::copy(BANKSHOT_CONTENT_DIR, content, fs::copy_options::recursive);
    std::ofstream(content / "scenes" / "51_Level_47.json") << file;
    const RunResult check = run_bankshot({"--check-content", "--content", content.string()});
    ASSERT_EQ(check.exit_code, 0) << check.out << "\n" << file;

    TempDir data;
    const RunResult r = run_script(content, 51,
                                   "object Slider/Brick\nobject GoalRail/Goal\nobject Stone\n"
                                   "object Laser/Beam\nobject PointerHint/Text\nobject ball\n",
                                   data.path());  // before the first frame moves anything
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 6u) << r.out << r.err;
    // The slider's brick is the one turned, not its rail.
    EXPECT_FLOAT_EQ(lines[0]["rotation"].get<float>(), 10.0f);
    EXPECT_FLOAT_EQ(lines[0]["position"][0].get<float>(), -1.6f);
    EXPECT_FLOAT_EQ(lines[1]["position"][0].get<float>(), -1.5f);
    EXPECT_FLOAT_EQ(lines[2]["rotation"].get<float>(), 8.0f);
    EXPECT_NEAR(lines[3]["position"][1].get<float>(), -0.8f, 1e-4);
    EXPECT_EQ(lines[4].value("text", ""), "Mind the beam!");
    EXPECT_TRUE(lines[5].value("active", false));
}

}  // namespace
}  // namespace bankshot::testing
