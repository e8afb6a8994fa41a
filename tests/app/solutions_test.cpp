// Every level keeps a winning sequence in content/solutions/ (written by the
// level checker). Replaying it from a fresh start must still win: a change to
// a level, the physics or the launcher that breaks a level fails here.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Solution {
    int level = 0;
    fs::path script;
};

void PrintTo(const Solution& s, std::ostream* os) { *os << s.script.filename().string(); }

std::vector<Solution> solutions() {
    std::vector<Solution> out;
    const fs::path dir = fs::path(BANKSHOT_CONTENT_DIR) / "solutions";
    if (!fs::is_directory(dir)) return out;
    const std::regex name(R"(level_(\d+)\.txt)");
    for (auto& entry : fs::directory_iterator(dir)) {
        std::smatch m;
        const std::string file = entry.path().filename().string();
        if (std::regex_match(file, m, name)) out.push_back({std::stoi(m[1]), entry.path()});
    }
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.level < b.level; });
    return out;
}

std::string run(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    std::array<char, 4096> buf{};
    while (std::fgets(buf.data(), buf.size(), pipe)) output += buf.data();
    *status = ::pclose(pipe);
    return output;
}

std::string last_line(const std::string& text) {
    auto end = text.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    auto start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

class SolutionReplay : public ::testing::TestWithParam<Solution> {};

TEST_P(SolutionReplay, WinsTheLevelFromAFreshStart) {
    const Solution& s = GetParam();
    std::string tmpl = (fs::temp_directory_path() / "bankshot-solution-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path data = tmpl;

    const std::string cmd = std::string("'") + BANKSHOT_BINARY + "' --headless --data-dir '" + data.string() +
                            "' --scene " + std::to_string(s.level + 4) + " --script '" + s.script.string() + "'";
    int status = -1;
    const std::string out = run(cmd, &status);
    fs::remove_all(data);

    EXPECT_EQ(status, 0) << out;
    // The script ends by asking for the scene: the win screen must be up.
    EXPECT_NE(last_line(out).find("\"scene\":3"), std::string::npos)
        << "level " << s.level << " was not won; last line: " << last_line(out);
}

INSTANTIATE_TEST_SUITE_P(Levels, SolutionReplay, ::testing::ValuesIn(solutions()),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SolutionReplay);

// Levels 1 to 12 are in the build, and each must keep a solution.
TEST(Solutions, EveryLevelInTheBuildHasOne) {
    const auto all = solutions();
    for (int level = 1; level <= 48; ++level) {
        char name[64];
        std::snprintf(name, sizeof name, "%02d_Level_%d.json", level + 4, level);
        if (!fs::exists(fs::path(BANKSHOT_CONTENT_DIR) / "scenes" / name)) continue;
        const bool found = std::any_of(all.begin(), all.end(), [&](auto& s) { return s.level == level; });
        EXPECT_TRUE(found) << "level " << level << " has no solution script";
    }
}

}  // namespace
