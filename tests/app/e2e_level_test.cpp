// When the screens of a level's end come, frame by frame, through the real
// program on the e2e fixture's level 8: a goal for two balls right above the
// launcher ("drag 0 -200" scores in a few frames). What the level saves and
// shows on the way, scripts/e2e_two_ball_win.txt expects.
#include <gtest/gtest.h>

#include "app/e2e_support.hpp"

namespace bankshot::testing {
namespace {

// Plays one two-ball level through winning, losing, retrying and continuing after an ad, and
// checks the counter, the saved values, the events and the ads at each stage. Each test runs a
// whole script first and then reads its replies by section. The sections of a script share one
// game, so later ones build on the balls, coins and events left by earlier ones, while a new data
// directory separates the tests. BallsLeft counts the balls still to score, not those left to
// throw.
constexpr int kLevel8 = 12;
constexpr int kHalfSecond = 30;  // frames of 1/60 s

TEST(E2ELevel, TheWinScreenFollowsTheSecondBallHalfASecondLaterAndTheLevelStaysUntilThen) {
    TempDir data;
    Session game({"--headless", "--script", "-", "--content", e2e_content().string(), "--scene",
                  std::to_string(kLevel8), "--data-dir", data.path().string()});
    game.send("frames 1");
    game.send("drag 0 -200");
    game.send("wait 0.5");
    game.send("drag 0 -200");
    const long long scored = game.frame_when("object BallsLeft", "text", "0");
    ASSERT_GT(scored, 0);
    long long last_level_frame = -1;
    long long win_screen = -1;
    for (int i = 0; i < 2 * kHalfSecond && win_screen < 0; ++i) {
        game.send("frames 1");
        const auto scene = game.send("scene")["scene"];
        if (scene == kLevel8) last_level_frame = game.frame();
        else if (scene == 3) win_screen = game.frame();
        else ADD_FAILURE() << "scene " << scene << " at frame " << game.frame();
    }
    ASSERT_GT(win_screen, 0) << "the win screen never came\n" << game.transcript();
    EXPECT_GE(win_screen - scored, kHalfSecond - 1);
    EXPECT_LE(win_screen - scored, kHalfSecond + 1);
    EXPECT_EQ(last_level_frame, win_screen - 1) << "the level stays up to the frame before";
    EXPECT_EQ(game.finish(), 0) << game.transcript();
}

}  // namespace
}  // namespace bankshot::testing
