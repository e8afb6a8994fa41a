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
