// How long lava and a bomb ball take to show their effect, frame by frame,
// through the real program on the e2e fixture's levels 7 (lava) and 20 (a
// brick between launcher and goal). What they do on the way, and the laser
// and invisible ball, scripts/e2e_*.txt expect. Ads never fill here, so no
// interstitial covers the screen.
#include <gtest/gtest.h>

#include "app/e2e_support.hpp"

namespace bankshot::testing {
namespace {

constexpr int kLevel7 = 11;
constexpr int kLevel20 = 24;
constexpr int kHalfSecond = 30;  // frames of 1/60 s

Session on_level(int scene, const TempDir& data) {
    return Session({"--headless", "--script", "-", "--content", e2e_content().string(), "--scene",
                    std::to_string(scene), "--data-dir", data.path().string(), "--ads",
                    "primary=nofill,secondary=nofill"});
}

TEST(E2EHazards, LavaShowsTheLossHalfASecondLaterAndWaitsWhilePaused) {
    TempDir data;
    Session game = on_level(kLevel7, data);
    game.send("wait 0.5");
    game.send("drag 0 -200");
    const long long burnt = game.frame_when("count burn(Clone)", "count", 1);
    ASSERT_GT(burnt, 0) << "the lava never burnt the ball";
    const long long shown = game.frame_when("count LosePanel", "count", 1);
    ASSERT_GT(shown, 0) << "the loss panel never came";
    EXPECT_GE(shown - burnt, kHalfSecond - 1);
    EXPECT_LE(shown - burnt, kHalfSecond + 1);

    // Burnt again, then paused a few frames later: the wait stands still.
    game.send("press ground.Retry");
    game.send("drag 0 -200");
    const long long burnt_again = game.frame_when("count burn(Clone)", "count", 2);
    ASSERT_GT(burnt_again, 0) << "the ball after the retry was not burnt";
    game.send("frames 2");
    game.send("press ground.Pause");
    const long long paused = game.frame();
    game.send("wait 2");
    EXPECT_EQ(game.send("count LosePanel")["count"], 0) << "the wait ran on while paused";
    game.send("press ground.Playyyy");
    const long long played_on = game.frame();
    const long long resumed_shown = game.frame_when("count LosePanel", "count", 1);
    ASSERT_GT(resumed_shown, 0) << "the loss panel never came after play resumed";
    // Frames that ran at time scale 1 between the burn and the panel: those
    // before the pause press and those from the play press on.
    const long long played = (paused - 1 - burnt_again) + (resumed_shown - played_on + 1);
    EXPECT_GE(played, kHalfSecond - 1);
    EXPECT_LE(played, kHalfSecond + 1);
    EXPECT_EQ(game.finish(), 0) << game.transcript();
}

TEST(E2EHazards, TheBrickABombBallHitsGoesHalfASecondAfterTheHit) {
    TempDir data;
    Session game = on_level(kLevel20, data);
    game.send("prefs set-int BOMBS 1");
    game.send("frames 2");
    game.send("press Ballcontroller.bomb");
    game.send("drag 0 -200");
    const long long blast = game.frame_when("count blast(Clone)", "count", 1);
    ASSERT_GT(blast, 0) << "the bomb ball never hit the brick";
    const long long gone = game.frame_when("count Brick", "count", 0);
    ASSERT_GT(gone, 0) << "the brick was never removed";
    EXPECT_GE(gone - blast, kHalfSecond - 1);
    EXPECT_LE(gone - blast, kHalfSecond + 1);
    EXPECT_EQ(game.finish(), 0) << game.transcript();
}

}  // namespace
}  // namespace bankshot::testing
