// The platform's back action (Esc in the window) on every shipped screen:
// each screen answers with the button its content marks, and a screen that
// marks none ignores it.
#include <gtest/gtest.h>

#include "app/app_support.hpp"

namespace bankshot::testing {
namespace {

using nlohmann::json;

struct BackCase {
    int scene;
    const char* then;     // a driver command run after the back action
    const char* key;      // of its reply
    json expected;
};

class BackAction : public ::testing::TestWithParam<BackCase> {};

TEST_P(BackAction, GoesWhereTheScreensBackButtonGoes) {
    const BackCase& c = GetParam();
    TempDir data;
    const RunResult r = run_script(BANKSHOT_CONTENT_DIR, c.scene, std::string("wait 0.5\nback\nwait 0.5\n") + c.then + "\n",
                                   data.path());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 4u) << r.out;
    EXPECT_EQ(lines[1], (json{{"ok", true}, {"frames", 1}}));
    EXPECT_EQ(lines[3][c.key], c.expected) << lines[3];
}

INSTANTIATE_TEST_SUITE_P(Screens, BackAction,
                         ::testing::Values(BackCase{1, "count ExitPanel", "count", 1},   // asks before quitting
                                           BackCase{2, "scene", "scene", 1},             // level select: home
                                           BackCase{3, "scene", "scene", 1},             // win screen: home
                                           BackCase{4, "scene", "scene", 1},             // store: home
                                           BackCase{54, "scene", "scene", 3},            // rate-us: later
                                           BackCase{5, "scene", "timescale", 0}),        // a level pauses
                         [](const ::testing::TestParamInfo<BackCase>& info) {
                             return "Scene" + std::to_string(info.param.scene);
                         });

TEST(BackAction, ASecondBackResumesAPausedLevel) {
    TempDir data;
    const RunResult r = run_script(BANKSHOT_CONTENT_DIR, 5, "wait 0.5\nback\ncount PausePanel\nback\nscene\ncount PausePanel\n",
                                   data.path());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 6u) << r.out;
    EXPECT_EQ(lines[2]["count"], 1);
    EXPECT_EQ(lines[4]["timescale"], 1) << "the pause panel's play button lies above the pause button";
    EXPECT_EQ(lines[5]["count"], 0);
}

// A panel or dialog opened as a player opens it (taps at the buttons' real
// places on the 1080x1920 screen, 192 pixels a unit from its middle), then
// answered by back through the way out it offers; the screen under it stays.
struct PanelCase {
    const char* name;
    int scene;
    const char* open;   // driver commands that bring the panel up
    const char* shown;  // a query whose "count" is 1 while it is up and 0 once it is gone
    const char* then;   // a query after back, its key and value
    const char* key;
    json expected;
};

class BackOnAPanel : public ::testing::TestWithParam<PanelCase> {};

TEST_P(BackOnAPanel, ClosesThePanelThroughItsOwnWayOut) {
    const PanelCase& c = GetParam();
    TempDir data;
    for (const char* back : {"back", "key escape"}) {
        SCOPED_TRACE(back);
        const std::string script = std::string("ads primary=nofill,secondary=nofill\n") + c.open + "\n" + c.shown +
                                   "\n" + back + "\nwait 0.5\n" + c.shown + "\n" + c.then + "\n";
        const RunResult r = run_script(BANKSHOT_CONTENT_DIR, c.scene, script, data.path());
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
        const auto lines = r.lines();
        ASSERT_GE(lines.size(), 5u) << r.out;
        const std::size_t n = lines.size();
        EXPECT_EQ(lines[n - 5].value("count", -1), 1) << "the panel came up: " << r.out;
        EXPECT_EQ(lines[n - 2].value("count", -1), 0) << "back closed it: " << r.out;
        EXPECT_EQ(lines[n - 1].value(c.key, json()), c.expected) << lines[n - 1];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Panels, BackOnAPanel,
    ::testing::Values(
        // Exit (1.9, -3.2): "Leave the game?" is answered by Stay.
        PanelCase{"ExitDialogStays", 1, "wait 0.5\ntap 905 346", "count ExitPanel", "count MainCanvas", "count", 1},
        // Share (0.95, -2.05): Close brings the start screen back.
        PanelCase{"ShareCloses", 1, "wait 0.5\ntap 722 566", "count ShareCanvas", "count MainCanvas", "count", 1},
        // A low shot off the right wall lands on the floor: "Ball lost!" goes Home.
        PanelCase{"BallLostGoesHome", 5, "wait 0.5\ndrag -200 -40\nwait 2.5", "count LoseText", "scene", "scene", 1},
        // Level 12 opens on the bomb ball's intro: "Got it!" plays on.
        PanelCase{"BombIntroGotIt", 16, "wait 0.5", "count Bomb", "scene", "timescale", 1},
        // Level 20 opens on the invisible ball's: its "Got it!" too.
        PanelCase{"InvisibleIntroGotIt", 24, "wait 0.5", "count Ghost", "scene", "timescale", 1},
        // A bomb ball bought with no coins (its Buy at (1.25, 1.05)): OK, and the store stays.
        PanelCase{"NotEnoughCoinsClosesThePanelNotTheStore", 4, "wait 0.5\ntap 780 1162", "count OutOfCoins",
                  "scene", "scene", 4},
        // After level 10 the win screen offers the bonus round: "No thanks", and the win screen stays.
        PanelCase{"BonusOfferDeclined", 3, "prefs set-int LevelNumber 10\nload 3\nwait 0.5", "count BonusOffer",
                  "count WinContent", "count", 1}),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

// The bonus round's own way out is its "Round over!" panel: back there
// collects and goes on, as its Home does.
TEST(BackAction, AnswersTheBonusRoundsRoundOverPanel) {
    TempDir data;
    const RunResult r = run_script(BANKSHOT_CONTENT_DIR, 55, "wait 60\ncount LosePanel\nback\nwait 0.5\nscene\n",
                                   data.path(), {"--seed", "3"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 5u) << r.out;
    ASSERT_EQ(lines[1]["count"], 1) << "a hurdle ended the round";
    EXPECT_NE(lines[4]["scene"], 55) << lines[4];
}

// Keys on the exit dialog: Esc opens it with the focus shown on Stay, so
// the next Enter keeps playing.
TEST(BackAction, TheExitDialogsFocusStartsOnStaying) {
    TempDir data;
    const RunResult r = run_script(BANKSHOT_CONTENT_DIR, 1,
                                   "wait 0.5\nkey escape\nkeys\nkey enter\ncount ExitPanel\nscene\n", data.path());
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto lines = r.lines();
    ASSERT_EQ(lines.size(), 6u) << r.out;
    EXPECT_EQ(lines[2]["focus"], "No") << lines[2];
    EXPECT_EQ(lines[4]["count"], 0);
    EXPECT_EQ(lines[5]["scene"], 1);
}

TEST(BackAction, AScreenWithoutABackButtonIgnoresIt) {
    for (int scene : {0, 55}) {  // the logo and the bonus round
        TempDir data;
        const RunResult r = run_script(BANKSHOT_CONTENT_DIR, scene, "wait 0.5\nback\n", data.path());
        const auto lines = r.lines();
        ASSERT_EQ(lines.size(), 2u) << r.out;
        EXPECT_EQ(lines[1]["error"], "nothing on this screen answers back") << scene;
        EXPECT_NE(r.exit_code, 0) << "a failed command fails the script";
    }
}

}  // namespace
}  // namespace bankshot::testing
