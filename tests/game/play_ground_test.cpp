// The floor: losing, retrying, continuing after a rewarded ad, the lava
// loss, pause, home and back, and balls that can no longer reach the floor.
#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "ads/AdManager.hpp"
#include "play/SpecialBallSelector.hpp"
#include "play/Laser.hpp"
#include "play/LossPanel.hpp"
#include "play_fixture.hpp"

namespace bankshot::testing::play {
namespace {

using game::SpecialBallSelector;
using game::Goal;
using game::Floor;

class GroundTest : public LevelTest {
protected:
    explicit GroundTest(int scene = kLevelScene, engine::AdSettings ads = {}) : LevelTest(scene, ads) {}

    bool panel_up() { return floor().loss_panel.active_self(); }
    bool ad_offered() { return floor().watch_ad_button.active_self(); }
    bool aiming_shown() { return floor().aim_input.active_self(); }
    bool controls_shown() {
        for (const Object& o : floor().play_objects) if (!o.active_self()) return false;
        return true;
    }
    void expect_playing() {
        EXPECT_FALSE(panel_up());
        EXPECT_FALSE(floor().loss_text.active_self());
        EXPECT_TRUE(aiming_shown());
        EXPECT_TRUE(controls_shown());
    }
    void expect_lost(bool ad) {
        EXPECT_TRUE(panel_up());
        EXPECT_TRUE(floor().loss_text.active_self());
        EXPECT_FALSE(aiming_shown());
        EXPECT_EQ(ad_offered(), ad);
        for (const Object& o : floor().play_objects) EXPECT_FALSE(o.active_self());
    }
    int lose_events() { return count(h.events(), "Level_Lose5"); }
};

TEST_F(GroundTest, LossBeforeAnyScoreOffersOnlyRetry) {
    SpecialBallSelector::shared.invisible_ball_chosen = true;
    Object ball = drop_and_settle(kOnGround);
    EXPECT_FALSE(ball.exists());
    expect_lost(false);
    EXPECT_EQ(lose_events(), 1);
    EXPECT_TRUE(Floor::shared.level_lost);
    EXPECT_FALSE(SpecialBallSelector::shared.invisible_ball_chosen);
    EXPECT_TRUE(SpecialBallSelector::shared.plain_ball_shown);
    EXPECT_TRUE(floor().loss_sound.playing()) << "the loss sound";
}

TEST_F(GroundTest, LossAfterAScoreOffersTheAdAndTheRewardContinuesWithTheCountKept) {
    drop_and_settle(kInGoal);
    drop_and_settle(kOnGround);
    expect_lost(true);

    h.press("ground.WatchAdToRetry");  // the button is shown and takes the press
    EXPECT_FALSE(floor().loss_sound.playing());
    EXPECT_TRUE(panel_up()) << "nothing changes until the ad pays out";

    game::Laser::shared.restart_all = false;
    Floor::shared.instance->continue_after_ad();  // what the ad manager does on a reward
    h.frames(1);
    EXPECT_FALSE(panel_up());
    EXPECT_TRUE(aiming_shown());
    EXPECT_TRUE(controls_shown());
    EXPECT_TRUE(game::Laser::shared.restart_all);
    EXPECT_EQ(goal().balls, 1) << "the ball already scored stays counted";
}

TEST_F(GroundTest, RewardWithoutAScoredBallLeavesThePanelUp) {
    drop_and_settle(kOnGround);
    Floor::shared.instance->continue_after_ad();
    h.frames(1);
    expect_lost(false);
}

TEST_F(GroundTest, RetryRestoresTheFullCountAndTheControls) {
    drop_and_settle(kInGoal);
    drop_and_settle(kOnGround);
    ASSERT_TRUE(panel_up());
    ASSERT_EQ(goal().balls, 1);

    game::Laser::shared.restart_all = false;
    h.press("ground.Retry");
    h.frames(1);
    expect_playing();
    EXPECT_EQ(goal().balls, 2);
    EXPECT_FALSE(Floor::shared.retry_pending) << "the goal took the retry";
    EXPECT_FALSE(Goal::shared.ball_scored);
    EXPECT_TRUE(game::Laser::shared.restart_all);
    EXPECT_FALSE(floor().loss_sound.playing());

    // The next loss is again one with nothing scored.
    drop_and_settle(kOnGround);
    expect_lost(false);
}

TEST_F(GroundTest, LossPanelRetryLogsWhetherABallHadScored) {
    drop_and_settle(kOnGround);
    h.log_lines();
    auto* panel = floor().loss_panel.get<game::LossPanel>().get();
    ASSERT_NE(panel, nullptr);
    panel->retry();
    EXPECT_EQ(h.log_lines(), std::vector<std::string>{"False"});
    EXPECT_TRUE(aiming_shown());

    const int before = panel->ads_watched;
    panel->count_ad_watched();
    EXPECT_EQ(panel->ads_watched, before + 1);
}

// A ball paid for is launched or given back.
TEST_F(GroundTest, APlainBallLostWhileTheInvisibleBallWaitsGivesThatOneBack) {
    h.prefs().set_int(game::keys::kInvisibleBalls, 0);
    game::SpecialBallSelector::shared.invisible_ball_chosen = true;  // chosen, and its stock spent
    drop_and_settle(kOnGround);
    EXPECT_EQ(h.prefs().get_int(game::keys::kInvisibleBalls), 1);
    EXPECT_FALSE(game::SpecialBallSelector::shared.invisible_ball_chosen);
    EXPECT_TRUE(game::SpecialBallSelector::shared.plain_ball_shown);
    // One that flew and was lost was launched: nothing comes back.
    game::SpecialBallSelector::shared.invisible_ball_chosen = true;
    drop_and_settle(kOnGround, "InvisibleHolder");
    EXPECT_EQ(h.prefs().get_int(game::keys::kInvisibleBalls), 1);
    EXPECT_FALSE(game::SpecialBallSelector::shared.invisible_ball_chosen);
}

// A drag made while a ball flies waits for it; if that ball is lost, the
// drag must not fire behind the loss panel (and maybe win there).
TEST_F(GroundTest, ALossCancelsTheDragWaitingForTheLostBall) {
    goal().balls = 10;
    Object first = drop_and_settle(kOnLedge);
    ASSERT_EQ(balls_in_flight(), 1);
    h.drag(kPress, {0.0f, -300.0f});
    h.frames(3);
    ASSERT_EQ(balls_in_flight(), 1) << "the drag waits while the first ball is in play";
    first.set_position(kOnGround);
    h.frames(2);
    ASSERT_TRUE(floor().loss_panel.active_self());
    h.run_for(2.0);
    EXPECT_EQ(balls_in_flight(), 0) << "nothing was launched behind the panel";
    EXPECT_EQ(goal().balls, 10);
    floor().retry();
    h.run_for(1.0);
    EXPECT_EQ(balls_in_flight(), 0) << "nor after the retry";
}

// The same after a lava tile: the panel comes half a second after the burn,
// and the waiting drag must not fire in between.
class LavaLossTest : public GroundTest {
protected:
    LavaLossTest() : GroundTest(kLavaScene) {}
    static constexpr int kLavaScene = 14;
};

TEST_F(LavaLossTest, ALavaLossCancelsTheDragWaitingForTheBurntBall) {
    goal().balls = 10;
    Object first = drop_and_settle(kOnLedge);
    h.drag(kPress, {0.0f, -300.0f});
    h.frames(3);
    ASSERT_EQ(balls_in_flight(), 1);
    first.set_position({0.0f, -7.7f, 0.0f});  // onto the lava, below the floor
    h.frames(3);
    ASSERT_FALSE(first.exists()) << "burnt";
    EXPECT_EQ(balls_in_flight(), 0) << "nothing is launched while the loss is on its way";
    h.run_for(1.0);
    ASSERT_TRUE(floor().loss_panel.active_self());
    EXPECT_EQ(balls_in_flight(), 0);
    EXPECT_EQ(goal().balls, 10);
}

TEST_F(GroundTest, BombBallOnTheFloorIsUsedUpQuietly) {
    SpecialBallSelector::shared.bomb_ball_chosen = true;
    Object bomb = drop_and_settle(kOnGround, "BombHolder");
    EXPECT_FALSE(bomb.exists());
    EXPECT_FALSE(SpecialBallSelector::shared.bomb_ball_chosen);
    EXPECT_TRUE(SpecialBallSelector::shared.plain_ball_shown);
    EXPECT_FALSE(panel_up());
    EXPECT_FALSE(Floor::shared.level_lost);
    EXPECT_EQ(lose_events(), 0);
    EXPECT_FALSE(floor().loss_sound.playing());
}

TEST_F(GroundTest, BallOnTheFloorAfterTheWinIsNoLoss) {
    drop_and_settle(kInGoal);
    drop_and_settle(kInGoal);
    ASSERT_EQ(Goal::shared.balls_left, 0);
    h.events();

    SpecialBallSelector::shared.invisible_ball_chosen = true;
    h.backend().sounds_played.clear();
    Object late = drop_and_settle(kOnGround, "InvisibleHolder");
    EXPECT_EQ(lose_events(), 0);
    EXPECT_FALSE(panel_up());
    EXPECT_TRUE(late.exists());
    EXPECT_FALSE(SpecialBallSelector::shared.invisible_ball_chosen) << "the invisible ball's selection still ends";
    // Lava after the win loses nothing either (its loss, half a second on).
    floor().lose_to_lava();
    EXPECT_FALSE(panel_up());
    EXPECT_EQ(count(h.backend().sounds_played, "lose"), 0) << "no loss sound over the win";
}

TEST_F(GroundTest, LavaLossShowsThePanelHalfASecondLaterWithoutAnEvent) {
    drop_and_settle(kInGoal);
    h.log_lines();
    Floor::shared.lava_loss_pending = true;
    h.frames(1);
    EXPECT_FALSE(Floor::shared.lava_loss_pending);
    EXPECT_EQ(h.log_lines(), std::vector<std::string>{"LOOSEEEE"});
    h.run_for(0.4);
    EXPECT_FALSE(panel_up());
    h.run_for(0.15);
    EXPECT_EQ(h.log_lines(), std::vector<std::string>{"You losse"});
    // A ball has scored, but no rewarded ad is loaded: no ad offer on this path.
    expect_lost(false);
    EXPECT_EQ(lose_events(), 0);
    EXPECT_TRUE(Floor::shared.level_lost);
    EXPECT_TRUE(floor().loss_sound.playing()) << "the loss sound";
}

TEST_F(GroundTest, LavaLossOffersTheAdOnlyWithARewardedAdLoaded) {
    drop_and_settle(kInGoal);
    game::AdManager::shared.rewarded_loaded = true;
    Floor::shared.lava_loss_pending = true;
    h.run_for(0.6);
    expect_lost(true);
}

TEST_F(GroundTest, PauseStopsTimeAndPlayResumesIt) {
    Object ball = drop(kOnLedge + Vec3{0.0f, 2.0f, 0.0f});
    h.frames(2);
    Floor::shared.lava_loss_pending = true;  // a lava loss is on its way
    h.frames(1);

    h.press("ground.Pause");
    EXPECT_TRUE(floor().pause_panel.active_self());
    EXPECT_EQ(h.world().time().time_scale(), 0.0f);
    const Vec3 held = ball.position();
    h.run_for(1.0);
    EXPECT_EQ(ball.position(), held) << "physics stands still";
    EXPECT_FALSE(panel_up()) << "the lava loss waits too";

    h.press("ground.Playyyy");
    EXPECT_FALSE(floor().pause_panel.active_self());
    EXPECT_EQ(h.world().time().time_scale(), 1.0f);
    h.run_for(0.6);
    EXPECT_TRUE(panel_up());
}

TEST_F(GroundTest, HomeAndBackLoadTheirScenes) {
    floor().home();
    h.frames(1);
    EXPECT_EQ(h.engine().scenes().current().index, 1);

    h.load(kLevelScene);
    h.frames(1);
    floor().back();
    h.frames(1);
    EXPECT_EQ(h.engine().scenes().current().index, 3);
}

TEST_F(GroundTest, EachLevelsGroundRegistersItself) {
    ASSERT_TRUE(Floor::shared.instance);
    EXPECT_EQ(Floor::shared.instance.get(), &floor());
    h.load(kLevelScene);
    h.frames(1);
    ASSERT_TRUE(Floor::shared.instance);
    EXPECT_TRUE(Floor::shared.instance->exists());
    EXPECT_EQ(Floor::shared.instance.get(), &floor());
}

// A level must never wait for ever on a ball that cannot reach anything.
TEST_F(GroundTest, BallAtRestOnAShelfCountsAsOnTheFloor) {
    Object ball = drop(kOnLedge);
    h.run_for(0.3);
    EXPECT_TRUE(ball.exists());
    EXPECT_FALSE(panel_up());
    // Once physics puts it to sleep it goes at once, without the three seconds' wait.
    h.run_for(1.7);
    // Only 2.0 seconds have passed in all, too few for the three-second crawling rule, so the
    // removal must come from the ball having gone to sleep.
    EXPECT_FALSE(ball.exists());
    expect_lost(false);
    EXPECT_EQ(lose_events(), 1);
}

TEST_F(GroundTest, BallCrawlingTooSlowlyForThreeSecondsCountsAsOnTheFloor) {
    // The platform keeps the ball moving, so it never sleeps, but slower than 0.05.
    Object ball = drop(kOnSlider);
    // 0.03 is under the limit of 0.05 but not zero, so the ball is carried along and the crawling
    // timer is the rule being tested.
    h.find("Slider").body().set_velocity({0.03f, 0.0f});
    h.run_for(2.5);
    // If the ball slept, the other rule would remove it and the test would pass for the wrong
    // reason.
    ASSERT_FALSE(ball.body().asleep());
    EXPECT_TRUE(ball.exists()) << "under three seconds of crawling it is still in play";
    // This makes 3.5 seconds, past the three-second limit.
    h.run_for(1.0);
    EXPECT_FALSE(ball.exists());
    EXPECT_TRUE(panel_up());
}

TEST_F(GroundTest, BallFarOutsideThePlayAreaCountsAsOnTheFloor) {
    // Right of the view by less than its width: still in play for now.
    Object near = drop({5.0f, 0.0f, 0.0f});
    h.run_for(0.3);
    EXPECT_TRUE(near.exists());
    EXPECT_FALSE(panel_up());

    Object far = drop({9.0f, 0.0f, 0.0f});
    // Two frames suffice: a ball this far out is taken at once, with no waiting time.
    h.frames(2);
    EXPECT_FALSE(far.exists());
    expect_lost(false);
}

TEST_F(GroundTest, BombBallAtRestIsUsedUp) {
    SpecialBallSelector::shared.bomb_ball_chosen = true;
    Object bomb = drop(kOnLedge, "BombHolder");
    h.run_for(4.0);
    EXPECT_FALSE(bomb.exists());
    EXPECT_TRUE(SpecialBallSelector::shared.plain_ball_shown);
    EXPECT_FALSE(panel_up());
}

// The level with an ad manager, with both ad sources unable to fill, so that each interstitial
// request shows up as one log line.
class GroundWithAdsTest : public GroundTest {
protected:
    GroundWithAdsTest() : GroundTest(kAdsScene, no_fill()) {}
    static engine::AdSettings no_fill() {
        engine::AdSettings s;
        s.primary_fill = false;
        s.secondary_fill = false;
        return s;
    }
};

TEST_F(GroundWithAdsTest, LossAndPauseAskForAnInterstitialButAFloorContactAfterTheWinDoesNot) {
    drop_and_settle(kOnGround);
    // Each read empties the log, so the counts in this test belong to single steps: one for the
    // loss, one for the pause, one for the win, none for the last ball.
    EXPECT_EQ(count(h.log_lines(), kNoInterstitial), 1);
    h.press("ground.Retry");

    h.press("ground.Pause");
    EXPECT_EQ(count(h.log_lines(), kNoInterstitial), 1);
    // Time must run again before the next drops, or the balls would never touch the goal.
    h.press("ground.Playyyy");

    drop_and_settle(kInGoal);
    drop_and_settle(kInGoal);
    EXPECT_EQ(count(h.log_lines(), kNoInterstitial), 1) << "the completion's";
    h.events();
    drop_and_settle(kOnGround);
    EXPECT_EQ(count(h.log_lines(), kNoInterstitial), 0);
    EXPECT_EQ(count(h.events(), "Level_Lose9"), 0);
}

// Level 1 as shipped: its tutorial hand is drawn under the pause and loss
// panels, never over their buttons. Taps and drags at real places on the
// 1080x1920 screen.
TEST(TutorialHand, LiesUnderThePausedAndBallLostPanels) {
    const Color palm{0xFF / 255.0f, 0xE0 / 255.0f, 0xC2 / 255.0f, 1.0f};
    const auto is_palm = [&](const engine::DrawItem& d) {
        return d.kind == engine::DrawItem::Kind::Shape && std::fabs(d.fill.r - palm.r) < 0.01f &&
               std::fabs(d.fill.g - palm.g) < 0.01f && std::fabs(d.fill.b - palm.b) < 0.01f;
    };
    // The first full-screen shade in the list; every palm piece must come before it.
    const auto hand_under_shade = [&](Harness& h) {
        engine::DrawList list;
        h.engine().build_draw_list(list);
        std::size_t shade = list.items.size(), palms = 0, last_palm = 0;
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            const auto& d = list.items[i];
            if (shade == list.items.size() && d.kind == engine::DrawItem::Kind::Shape && d.size.x > 5.0f &&
                d.size.y > 9.0f && d.order > 0)
                shade = i;
            if (is_palm(d)) {
                ++palms;
                last_palm = i;
            }
        }
        EXPECT_LT(shade, list.items.size()) << "a panel's shade is drawn";
        EXPECT_GT(palms, 0u) << "the hand is drawn";
        return last_palm < shade;
    };
    {
        Harness h(BANKSHOT_CONTENT_DIR);
        h.load(5);
        h.frames(30);
        h.tap({141.0f, 1809.0f});  // the pause button at (-2.08, 4.42)
        ASSERT_TRUE(h.engine().objects().find("PausePanel"));
        EXPECT_TRUE(hand_under_shade(h)) << "paused";
    }
    {
        Harness h(BANKSHOT_CONTENT_DIR);
        h.load(5);
        h.frames(30);
        h.drag({540.0f, 960.0f}, {-200.0f, -40.0f});  // low to the right, off the wall, onto the floor
        h.run_for(2.5);
        ASSERT_TRUE(h.engine().objects().find("LoseText"));
        EXPECT_TRUE(hand_under_shade(h)) << "ball lost";
    }
}

}  // namespace
}  // namespace bankshot::testing::play
