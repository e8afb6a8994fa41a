// The keyboard and the gamepad on the shipped screens: in a level the keys
// aim and launch through the same drag a hand makes; on menus and panels
// they move a focus and press; the number keys and Tab pick special balls.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/app_support.hpp"

namespace bankshot::testing {
namespace {

using nlohmann::json;

constexpr int kLevel1 = 5;

std::vector<json> play(int scene, const std::string& script, const std::vector<std::string>& extra = {}) {
    TempDir data;
    const RunResult r = run_script(BANKSHOT_CONTENT_DIR, scene, script, data.path(), extra);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    return r.lines();
}

struct AimCase {
    const char* name;
    const char* turn;   // driver commands that turn the aim
    double degrees;     // the aim they leave, clockwise from straight up
};

class KeyAim : public ::testing::TestWithParam<AimCase> {};

// The ball leaves along the aim at the launcher's speed: across, gravity
// does not touch it, so its sideways speed tells the direction.
TEST_P(KeyAim, LaunchesAlongTheTurnedAim) {
    const AimCase& c = GetParam();
    const auto lines = play(kLevel1, std::string("wait 0.5\n") + c.turn + "\nkeys\nkey enter\nframes 2\nobject ballbrefab(Clone)\n");
    ASSERT_GE(lines.size(), 4u);
    const json& keys = lines[lines.size() - 4];
    EXPECT_EQ(keys["aiming"], true) << keys;
    EXPECT_NEAR(keys["aim"].get<double>(), c.degrees, 1e-3) << keys;
    const json& ball = lines.back();
    ASSERT_TRUE(ball.contains("velocity")) << ball;
    EXPECT_NEAR(ball["velocity"][0].get<double>(), 13.0 * std::sin(c.degrees * std::numbers::pi / 180.0), 1e-3) << ball;
    if (std::abs(c.degrees) < 80.0) {
        EXPECT_GT(ball["velocity"][1].get<double>(), 0.0) << ball;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Turns, KeyAim,
    ::testing::Values(AimCase{"StraightUpToStart", "frames 1", 0.0},
                      AimCase{"TapsTurnADegreeEach", "key right\nkey right\nkey right\nkey left", 2.0},
                      // 1 degree at once, then 40 a second after a quarter second held
                      AimCase{"HeldTurnsOn", "key left down\nwait 0.75\nkey left up", -21.0},
                      AimCase{"TheStickPointsIt", "stick 0.5 0.5", 45.0},
                      AimCase{"AStickAtRestChangesNothing", "key right\nstick 0.2 0.1", 1.0},
                      AimCase{"NoFurtherThanLevel", "stick 1 -1\nstick 0 0", 90.0}),
    [](const ::testing::TestParamInfo<AimCase>& info) { return info.param.name; });

TEST(KeyAim, EnterStraightUpWinsLevelOneAsTheDragDoes) {
    const auto lines = play(kLevel1, "wait 0.5\nkey enter\nwait 3\nscene\n");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["name"], "WinScreen") << lines.back();
}

// Pausing in the middle of a key drag lets go where the drag began: nothing
// is launched, then or after the pause.
TEST(KeyAim, APanelEndsAKeyDragWithoutALaunch) {
    const auto lines = play(kLevel1,
                            "wait 0.5\nkey right down\nwait 0.5\nkey escape\nkeys\nkey right up\nwait 0.5\n"
                            "key escape\nwait 1\ncount ballbrefab(Clone)\nscene\n");
    ASSERT_GE(lines.size(), 3u);
    const json& paused = lines[4];
    EXPECT_EQ(paused["aiming"], false) << "the pause panel covers the screen";
    EXPECT_EQ(paused["focus"], "Play") << paused;
    EXPECT_EQ(lines[lines.size() - 2]["count"], 0);
    EXPECT_EQ(lines.back()["timescale"], 1);
}

TEST(KeyFocus, ArrowsMoveBetweenButtonsAndEnterPressesTheFocusedOne) {
    const auto lines = play(1, "wait 0.5\nkeys\nkey enter\nkeys\nkey down\nkeys\nkey right\nkeys\nkey up\nkeys\n"
                               "key enter\nwait 0.5\nscene\nkeys\n");
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[1]["focus"], nullptr) << "no focus is drawn before a key is used";
    EXPECT_EQ(lines[3]["focus"], "StartButton") << "the first Enter shows the screen's main button";
    EXPECT_EQ(lines[5]["focus"], "Store");
    EXPECT_EQ(lines[7]["focus"], "GetCoins");
    EXPECT_EQ(lines[9]["focus"], "StartButton");
    EXPECT_EQ(lines[12]["name"], "LevelSelect");
    EXPECT_EQ(lines[13]["focus"], "Level1") << "a new screen's focus starts on its main button";
}

// Under the pause panel the level's own buttons cannot be reached by hand,
// so not by the keys either.
TEST(KeyFocus, StaysOnTheTopPanel) {
    std::string script = "wait 0.5\nback\n";
    for (const char* key : {"up", "up", "left", "left", "down", "down", "right", "right", "up"})
        script += std::string("key ") + key + "\nkeys\n";
    const auto lines = play(kLevel1, script);
    for (const json& line : lines) {
        if (!line.contains("focus")) continue;
        const std::string focus = line["focus"];
        EXPECT_TRUE(focus == "Play" || focus == "Home" || focus.rfind("Sound", 0) == 0 ||
                    focus.rfind("Vibrate", 0) == 0)
            << focus;
    }
}

TEST(KeyPick, TheNumberKeysPickTheSpecialBalls) {
    const auto lines = play(kLevel1,
                            "prefs set-int BOMBS 2\nwait 0.5\nkey 2\nprefs get BOMBS\nkey tab\nprefs get BOMBS\n"
                            "count bobmball\n");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[3]["int"], 2) << "2 is the invisible ball, locked before level 20";
    EXPECT_EQ(lines[5]["int"], 1);
    EXPECT_EQ(lines[6]["count"], 1) << "the bomb launcher is up";
}

TEST(KeyInput, UnknownKeysAreAReadableError) {
    TempDir data;
    const RunResult r = run_script(BANKSHOT_CONTENT_DIR, kLevel1, "key f13\n", data.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.out.find("no key \\\"f13\\\""), std::string::npos) << r.out;
}

}  // namespace
}  // namespace bankshot::testing
