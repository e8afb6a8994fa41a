// Every level keeps a winning sequence in content/solutions/ (written by the
// level checker). Replaying it from a fresh start must still win: a change to
// a level, the physics or the launcher that breaks a level fails here.
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <regex>

#include "app/app_support.hpp"

namespace bankshot::testing {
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

class SolutionReplay : public ::testing::TestWithParam<Solution> {};

TEST_P(SolutionReplay, WinsTheLevelFromAFreshStart) {
    const Solution& s = GetParam();
    TempDir data;
    const RunResult r = run_bankshot({"--headless", "--data-dir", data.path().string(), "--scene",
                                      std::to_string(s.level + 4), "--script", s.script.string()});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // The script ends by asking for the scene: the win screen must be up.
    const auto replies = r.lines();
    ASSERT_FALSE(replies.empty()) << r.err;
    EXPECT_EQ(replies.back().value("scene", -1), 3)
        << "level " << s.level << " was not won; last line: " << replies.back().dump();
}

INSTANTIATE_TEST_SUITE_P(Levels, SolutionReplay, ::testing::ValuesIn(solutions()),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SolutionReplay);

// From level 4 on a level asks for more than pulling straight down: as many
// straight shots as the goal needs, each fired as soon as the launcher is
// ready, must not win it; nor, after level 4, a player who keeps pulling
// straight down (60 pulls 8 frames apart, queued while a ball flies) from a
// start moment up to 4.5 s in, when the moving pieces stand elsewhere.
class StraightShots : public ::testing::TestWithParam<Solution> {};

TEST_P(StraightShots, DoNotWinTheLevel) {
    const Solution& s = GetParam();
    const std::string scene = std::to_string(s.level + 4);
    TempDir data;
    const RunResult probe = run_bankshot({"--headless", "--data-dir", data.path().string(), "--scene", scene,
                                          "--script", "-"},
                                         "frames 2\nprefs get no_ofballs\n");
    const auto probed = probe.lines();
    ASSERT_EQ(probed.size(), 2u) << probe.out << probe.err;
    const int balls = probed[1].value("int", 0);
    ASSERT_GE(balls, 1);

    // An introduction panel covers the controls until it is closed.
    const std::string intro = slurp(s.script).find("BombBallIntro.play") != std::string::npos
                                  ? "frames 1\npress BombBallIntro.play\nframes 40\n"
                                  : "";
    struct Run {
        std::string what, script;
    };
    std::vector<Run> runs;
    std::string aimed = intro;
    for (int i = 0; i < balls; ++i)
        aimed += "drag 0 -400\nframes 10\ncount ballbrefab(Clone)\nframes 590\nscene\n";
    runs.push_back({std::to_string(balls) + " straight shot(s)", aimed});
    if (s.level > 4) {
        for (int start : {0, 90, 180, 270}) {
            std::string pulls = intro + (start > 0 ? "frames " + std::to_string(start) + "\n" : "");
            for (int i = 0; i < 60; ++i) pulls += "drag 0 -400\nframes 8\n";
            // A win part-way would leave the later pulls on the win screen:
            // the level's finished key tells it.
            pulls += "frames 600\nscene\nprefs get Level" + std::to_string(s.level) + "finished\n";
            runs.push_back({"60 straight pulls from " + std::to_string(start / 60.0).substr(0, 3) + " s", pulls});
        }
    }
    bool launched = false;
    for (const Run& run : runs) {
        TempDir fresh;
        const RunResult r = run_bankshot({"--headless", "--data-dir", fresh.path().string(), "--scene", scene,
                                          "--script", "-"},
                                         run.script);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        for (const auto& reply : r.lines()) {
            if (reply.contains("count") && reply["count"].get<int>() > 0) launched = true;
            EXPECT_NE(reply.value("scene", -1), 3) << "level " << s.level << " is won by " << run.what;
            EXPECT_NE(reply.value("int", 0), 1) << "level " << s.level << " is won by " << run.what;
        }
    }
    EXPECT_TRUE(launched) << "no straight shot left the launcher in level " << s.level;
}

std::vector<Solution> from_level_4() {
    auto all = solutions();
    all.erase(std::remove_if(all.begin(), all.end(), [](auto& s) { return s.level < 4; }), all.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(Levels, StraightShots, ::testing::ValuesIn(from_level_4()),
                         [](const auto& info) { return "Level" + std::to_string(info.param.level); });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StraightShots);

// Every level in the build must keep a solution.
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
}  // namespace bankshot::testing
