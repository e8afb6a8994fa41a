// The goal: counting balls in, the completion bookkeeping, the win screen
// half a second later, and goals that slide or turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ads/AdManager.hpp"
#include "frontend/SoundAndVibrationSettings.hpp"
#include "play/SpecialBallSelector.hpp"
#include "play/GoalSlider.hpp"
#include "play/Rotator.hpp"
#include "results/WinScreen.hpp"
#include "play_fixture.hpp"
#include "platform/preferences.hpp"
#include "platform/ui.hpp"

namespace bankshot::testing::play {
namespace {

using game::Goal;
namespace keys = game::keys;

// Scores balls in scene 9 and checks what the goal then leaves in the saved preferences, the event
// list and the shared statics that the other game classes read.
class GoalTest : public LevelTest {
protected:
    // Loads the level afresh as level `level` and scores its two balls.
    void complete_as(int level) {
        // The number goes in after the load and before the first frame, because the goal reads it
        // when it starts. Two balls are dropped because the level's goal needs two. Preferences
        // survive the load, so a second call for the same level is a replay.
        h.load(kLevelScene);
        goal().level_number = level;
        h.frames(1);
        drop_and_settle(kInGoal);
        drop_and_settle(kInGoal);
    }
    int pref(const std::string& key) { return h.prefs().get_int(key); }
    // Reading the events also empties the list, so a second count of the same name sees only what
    // was sent since the first.
    int count_event(const std::string& name) { return count(h.events(), name); }
};

TEST_F(GoalTest, StartSavesTheCountAndSendsTheStartEvent) {
    // Seeded with 1 so that the 0 expected below can only come from the goal's start. 12 is a
    // multiple of 6 and clears it; 5 is not and leaves it.
    h.prefs().set_int(keys::kFeedCloser, 1);
    h.load(kLevelScene);
    goal().level_number = 12;
    h.frames(1);
    EXPECT_EQ(pref(keys::kNoOfBalls), 2);
    EXPECT_EQ(Goal::shared.current_level, 12);
    EXPECT_TRUE(game::AdManager::shared.reward_continues_level);
    EXPECT_EQ(pref(keys::kFeedCloser), 0) << "a level that is a multiple of 6 makes the rating due";
    // SetUp has already drained the events of its own load, so the whole list can be compared: one
    // start event, carrying the number set before the first frame.
    EXPECT_EQ(h.events(), std::vector<std::string>{"Level_Started12"});

    h.prefs().set_int(keys::kFeedCloser, 1);
    h.load(kLevelScene);
    h.frames(1);
    EXPECT_EQ(pref(keys::kFeedCloser), 1) << "level 5 leaves the rating alone";
}

TEST_F(GoalTest, LevelStartClearsAnEarlierBonusRoundRequest) {
    // Left set by a win screen, it would send a retry ad of this level to the bonus round.
    game::AdManager::shared.reward_opens_bonus_round = true;
    h.load(kLevelScene);
    h.frames(1);
    EXPECT_FALSE(game::AdManager::shared.reward_opens_bonus_round);
    EXPECT_TRUE(game::AdManager::shared.reward_continues_level);
}

TEST_F(GoalTest, EachBallCountsDownAndIsRemoved) {
    Object first = drop_and_settle(kInGoal);
    EXPECT_FALSE(first.exists());
    EXPECT_EQ(goal().balls, 1);
    // The shared count follows the goal's own after each ball, while the saved level number stays
    // 0 until the last ball is in.
    EXPECT_EQ(Goal::shared.balls_left, 1);
    EXPECT_TRUE(Goal::shared.ball_scored);
    EXPECT_EQ(goal().balls_left_label.text(), "1");
    EXPECT_EQ(count_event("Level_Completed5"), 0);
    EXPECT_EQ(pref(keys::kLevelNumber), 0);
}

TEST_F(GoalTest, FirstCompletionSavesProgressAndCoinsAndOpensTheWinScreenHalfASecondLater) {
    drop_and_settle(kInGoal);
    drop(kInGoal);
    // Two frames instead of the usual three keep won_at close to the win, which fell somewhere
    // within them. The wait below therefore stops at 0.45 rather than right at the half second,
    // and the further 0.1 carries it safely past.
    h.frames(2);
    const double won_at = h.world().time().time();
    EXPECT_EQ(goal().balls, 0);
    EXPECT_EQ(Goal::shared.balls_left, 0);
    EXPECT_EQ(count_event("Level_Completed5"), 1);
    EXPECT_EQ(pref(keys::kLevelNumber), kLevel);
    EXPECT_EQ(pref(keys::kGameCoins), 100);
    EXPECT_EQ(pref(keys::level_finished(kLevel)), 1);

    while (h.world().time().time() < won_at + 0.45) h.frames(1);
    EXPECT_EQ(h.engine().scenes().current().index, kLevelScene) << "the level stays up for half a second";
    h.run_for(0.1);
    EXPECT_EQ(h.engine().scenes().current().index, 3);
}

TEST_F(GoalTest, ReplayPaysTenAndKeepsTheLevelFinished) {
    // The finished flag alone decides between the first-win reward and the replay reward, so
    // setting it beforehand is enough to make this win a replay.
    h.prefs().set_int(keys::level_finished(kLevel), 1);
    complete_as(kLevel);
    EXPECT_EQ(pref(keys::kGameCoins), Goal::kReplayReward);
    EXPECT_EQ(pref(keys::level_finished(kLevel)), 1);
    EXPECT_EQ(pref(keys::kLevelNumber), kLevel);
}

TEST_F(GoalTest, FirstCompletionRewardByLevel) {
    struct Case {
        int level;
        int coins;
    };
    // The cases sit on both edges of the reward steps: 4 to 16 pay 100, 17 to 24 pay 120, 25 to 29
    // pay 150, 30 to 44 pay 200, and 45 to 48 pay 250. Levels 1 to 3 each have their own amount.
    const std::vector<Case> cases = {
        {1, 50},   {2, 60},   {3, 70},   {4, 100},  {16, 100}, {17, 120}, {24, 120},
        {25, 150}, {29, 150}, {30, 200}, {44, 200}, {45, 250}, {48, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level);
        h.prefs().set_int(keys::kGameCoins, 0);  // the win screen paid the one before
        goal().level_number = c.level;
        // Called directly, without balls, complete_level() books a win on each call, so one loaded
        // scene serves the whole table. No level repeats, so each case is a first win.
        goal().complete_level();
        EXPECT_EQ(pref(keys::kGameCoins), c.coins);
        EXPECT_EQ(pref(keys::kLevelNumber), c.level);
        EXPECT_EQ(pref(keys::level_finished(c.level)), 1);
        EXPECT_EQ(count_event("Level_Completed" + std::to_string(c.level)), 1);
    }
}

// "GAMECOINS" is what the win screen still has to pay: a win whose screen
// never came is owed with the next one.
TEST_F(GoalTest, AWinAddsItsCoinsToWhatTheWinScreenHasNotPaidYet) {
    struct Case {
        int owed;
        bool finished;
        int coins;
    };
    constexpr int kMax = std::numeric_limits<int>::max();
    // Level 5 pays 100 the first time and 10 on a replay, on top of what is owed: 100 + 10 = 110,
    // 50 + 100 = 150. In the last case kMax - 5 + 10 would overflow an int, so the sum has to stop
    // at kMax.
    const std::vector<Case> cases = {
        {0, false, 100}, {0, true, 10}, {100, true, 110}, {50, false, 150}, {kMax - 5, true, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "owed " << c.owed << (c.finished ? ", a replay" : ", a first win"));
        h.prefs().set_int(keys::kGameCoins, c.owed);
        h.prefs().set_int(keys::level_finished(kLevel), c.finished ? 1 : 0);
        goal().complete_level();
        EXPECT_EQ(pref(keys::kGameCoins), c.coins);
    }

    // Won, left before the win screen, won again.
    h.prefs().set_int(keys::kGameCoins, 0);
    h.prefs().set_int(keys::level_finished(kLevel), 0);
    complete_as(kLevel);
    // Leaving within the half second keeps the win screen from opening, so the first 100 is still
    // owed. The flag saved by that win makes the second one a replay, for 110 in all.
    h.load(1);
    complete_as(kLevel);
    EXPECT_EQ(pref(keys::kGameCoins), 100 + Goal::kReplayReward);
}

TEST_F(GoalTest, LevelsOutsideTheRangeSendTheEventButSaveNothing) {
    // A starting value of 7 shows up both a payment and a reset. 0 and 49 lie just outside the
    // valid levels, 1 to 48.
    h.prefs().set_int(keys::kGameCoins, 7);
    for (int level : {0, 49}) {
        goal().level_number = level;
        goal().complete_level();
        EXPECT_EQ(count_event("Level_Completed" + std::to_string(level)), 1);
    }
    EXPECT_EQ(pref(keys::kLevelNumber), 0);
    EXPECT_EQ(pref(keys::kGameCoins), 7);
    EXPECT_EQ(pref("Level0finished"), 0);
    EXPECT_EQ(pref("Level49finished"), 0);
}

TEST_F(GoalTest, LevelElevenKeepsItsProgressLikeAnyOtherLevel) {
    complete_as(11);
    EXPECT_EQ(pref(keys::kGameCoins), 100);
    EXPECT_EQ(pref(keys::level_finished(11)), 1);

    // This win adds another 100 to the coins, which is why they are set back to 0 before the
    // replay of level 11 is measured.
    complete_as(kLevel);
    EXPECT_EQ(pref(keys::level_finished(11)), 1) << "another level's completion leaves level 11 finished";

    h.prefs().set_int(keys::kGameCoins, 0);  // paid by a win screen
    complete_as(11);
    EXPECT_EQ(pref(keys::kGameCoins), Goal::kReplayReward) << "a replay of level 11 pays 10";
    EXPECT_EQ(pref(keys::level_finished(11)), 1);
}

TEST_F(GoalTest, OnlyNormalAndInvisibleBallsScore) {
    // Each holder's launcher field names a different ball template, so the same drop into the goal
    // differs only in the kind of ball.
    Object bomb = drop_and_settle(kInGoal, "BombHolder");
    Object crate = drop_and_settle(kInGoal, "CrateHolder");
    EXPECT_EQ(goal().balls, 2);
    EXPECT_EQ(Goal::shared.balls_left, 2);
    EXPECT_FALSE(Goal::shared.ball_scored);
    EXPECT_TRUE(bomb.exists()) << "what does not score is not taken";
    EXPECT_TRUE(crate.exists());

    drop_and_settle(kInGoal, "InvisibleHolder");
    EXPECT_EQ(goal().balls, 1);
}

TEST_F(GoalTest, InvisibleBallEndsItsSelectionAndVibratesTwiceWhenVibrationIsOn) {
    game::SoundAndVibrationSettings::shared.vibration_on = true;
    game::SpecialBallSelector::shared.invisible_ball_chosen = true;
    drop_and_settle(kInGoal, "InvisibleHolder");
    EXPECT_FALSE(game::SpecialBallSelector::shared.invisible_ball_chosen);
    EXPECT_TRUE(game::SpecialBallSelector::shared.plain_ball_shown);
    // An invisible ball that counts vibrates twice and a plain one once, which takes the total
    // from 2 to 3 below.
    EXPECT_EQ(h.backend().vibrations, 2);

    drop_and_settle(kInGoal);
    EXPECT_EQ(h.backend().vibrations, 3);

    game::SoundAndVibrationSettings::shared.vibration_on = false;
    // The two balls above have used up this goal, so a fresh level is needed for another ball to
    // count.
    h.load(kLevelScene);
    h.frames(1);
    drop_and_settle(kInGoal);
    EXPECT_EQ(h.backend().vibrations, 3) << "no vibration while it is switched off";
}

// A ball paid for is launched or given back: an invisible ball chosen while a
// plain ball flies stays chosen when that ball scores.
TEST_F(GoalTest, APlainBallScoringLeavesTheInvisibleBallChosenDuringItsFlight) {
    game::SpecialBallSelector::shared.invisible_ball_chosen = true;
    // The kind of ball that scores ends the selection, not the score itself: the flag outlasts the
    // plain ball and falls with the invisible one.
    drop_and_settle(kInGoal);
    EXPECT_EQ(goal().balls, 1);
    EXPECT_TRUE(game::SpecialBallSelector::shared.invisible_ball_chosen);
    drop_and_settle(kInGoal, "InvisibleHolder");
    EXPECT_FALSE(game::SpecialBallSelector::shared.invisible_ball_chosen);
    EXPECT_TRUE(game::SpecialBallSelector::shared.plain_ball_shown);
}

// In the half second before the win screen an invisible ball still ends as
// it always does, or the next level opens with its launcher up and none in stock.
TEST_F(GoalTest, AnInvisibleBallEnteringAfterTheWinEndsItsSelectionWithItsSoundAndVibration) {
    game::SoundAndVibrationSettings::shared.vibration_on = true;
    drop_and_settle(kInGoal);
    drop_and_settle(kInGoal);
    ASSERT_EQ(goal().balls, 0);
    // Set to the opposite of what is expected, so that only the late ball can account for the
    // change.
    game::SpecialBallSelector::shared.plain_ball_shown = false;
    game::SpecialBallSelector::shared.invisible_ball_chosen = true;
    // The two winning balls have vibrated and sounded too, so the count is compared with this
    // value and the sound list is emptied. The late ball adds one vibration, not the two of an
    // invisible ball that counts.
    const int vibrations = h.backend().vibrations;
    h.backend().sounds_played.clear();
    Object late = drop_and_settle(kInGoal, "InvisibleHolder");
    EXPECT_FALSE(late.exists());
    EXPECT_FALSE(game::SpecialBallSelector::shared.invisible_ball_chosen);
    EXPECT_TRUE(game::SpecialBallSelector::shared.plain_ball_shown);
    EXPECT_EQ(h.backend().vibrations, vibrations + 1);
    EXPECT_EQ(h.backend().sounds_played, std::vector<std::string>{"score"});
    EXPECT_EQ(goal().balls, 0) << "nothing is booked twice";
}

TEST_F(GoalTest, RetryRestoresTheCountSavedAtStart) {
    drop_and_settle(kInGoal);
    ASSERT_EQ(goal().balls, 1);
    // Stands in for the floor's retry. The goal picks the flag up on its next frame, reloads its
    // count from the number saved at start, here 2, and clears the flag so that the retry happens
    // once.
    game::Floor::shared.retry_pending = true;
    h.frames(1);
    EXPECT_EQ(goal().balls, 2);
    EXPECT_EQ(Goal::shared.balls_left, 2);
    EXPECT_FALSE(game::Floor::shared.retry_pending) << "the goal takes the signal";
    EXPECT_EQ(goal().balls_left_label.text(), "2");
}

class GoalWithAdsTest : public LevelTest {
protected:
    GoalWithAdsTest() : LevelTest(kAdsScene, no_fill()) {}
    // Static because its result is passed to the base constructor, before this object exists. With
    // neither ad source filling, each request for an interstitial leaves a log line that the test
    // can count.
    static engine::AdSettings no_fill() {
        engine::AdSettings s;
        s.primary_fill = false;
        s.secondary_fill = false;
        return s;
    }
};

TEST_F(GoalWithAdsTest, LevelCompletesOnceEvenWhenAnotherBallEntersBeforeTheWinScreen) {
    drop_and_settle(kInGoal);
    drop_and_settle(kInGoal);
    // Both calls empty their lists, so the checks after the late ball see only what that ball
    // caused.
    std::vector<std::string> events = h.events();
    std::vector<std::string> log = h.log_lines();
    EXPECT_EQ(count(events, "Level_Completed9"), 1);
    EXPECT_EQ(count(log, kNoInterstitial), 1) << "completion asks for an interstitial";
    ASSERT_EQ(h.prefs().get_int(keys::kGameCoins), 100);

    Object late = drop_and_settle(kInGoal);
    EXPECT_FALSE(late.exists()) << "the late ball is taken out";
    EXPECT_EQ(count(h.events(), "Level_Completed9"), 0);
    EXPECT_EQ(count(h.log_lines(), kNoInterstitial), 0);
    EXPECT_EQ(h.prefs().get_int(keys::kGameCoins), 100) << "the coins just earned stay";

    h.run_for(0.6);
    EXPECT_EQ(h.engine().scenes().current().index, 3);
}

class MovingGoalTest : public LevelTest {
protected:
    MovingGoalTest() : LevelTest(kMovingGoalScene) {}
    game::GoalSlider& movement() { return must_find<game::GoalSlider>("Mover"); }
};

TEST_F(MovingGoalTest, SlidesToTheMarkerAndBackWithinBothEnds) {
    Object moving = h.find("Goal");
    // Both start values lie outside the path from -1 to 1, so the first frame replaces them.
    float max_x = -10.0f;
    float min_x_after_max = 10.0f;
    bool at_half_second_checked = false;
    // At 2 units per second the trip out and back is 4 units, or 2 seconds, so 3 seconds cover it
    // with time to spare.
    while (h.world().time().time() < 3.0) {
        h.frames(1);
        const Vec3 p = moving.local_position();
        EXPECT_GE(p.x, -1.0f - 1e-4f);
        EXPECT_LE(p.x, 1.0f + 1e-4f);
        EXPECT_FLOAT_EQ(p.y, 0.0f);
        if (p.x > max_x) {
            max_x = p.x;
            // Each new farthest point restarts the minimum. Otherwise the starting position at -1
            // would pass for the return trip.
            min_x_after_max = p.x;
        }
        min_x_after_max = std::min(min_x_after_max, p.x);
        // Checked once, on the first frame past half a second, because the straight-line formula
        // holds only until the goal first turns round, after about one second.
        if (!at_half_second_checked && h.world().time().time() >= 0.5) {
            // 2 units per second from -1: halfway after half a second.
            EXPECT_NEAR(p.x, 2.0f * float(h.world().time().time()) - 1.0f, 0.05f);
            at_half_second_checked = true;
        }
    }
    EXPECT_GT(max_x, 0.85f) << "it reaches the marker's end";
    EXPECT_LT(min_x_after_max, -0.85f) << "and comes back to where it started";
    EXPECT_NEAR(moving.position().y, 2.0f, 1e-4f) << "it moves in its parent's space";
}

TEST_F(MovingGoalTest, SpeedZeroNeverMoves) {
    // SetUp has already run a frame at the scene's own speed, so the level is loaded again and the
    // speed zeroed before anything moves. That allows an exact comparison with the start.
    h.load(kMovingGoalScene);
    movement().speed = 0.0f;
    h.run_for(1.0);
    EXPECT_EQ(h.find("Goal").local_position(), (Vec3{-1.0f, 0.0f, 0.0f}));
}

class RotatingGoalTest : public LevelTest {
protected:
    RotatingGoalTest() : LevelTest(kRotatingGoalScene) {}
};

TEST_F(RotatingGoalTest, TurnsAtItsRateAboutItsOwnAxis) {
    for (float rate : {90.0f, -45.0f}) {
        SCOPED_TRACE(::testing::Message() << "rate " << rate);
        h.load(kRotatingGoalScene);
        must_find<game::Rotator>("Spinner").speed = Vec3{0.0f, 0.0f, rate};
        Object spinner = h.find("Spinner");
        const float before = spinner.rotation();
        h.run_for(1.0);
        // fmod keeps the sign of its first argument, so 720 is added to keep the difference
        // positive. A turn of -45 gives 675, then 315, matching the expected -45 + 360 = 315; a
        // turn of 90 gives 90 on both sides.
        const float turned = std::fmod(spinner.rotation() - before + 720.0f, 360.0f);
        EXPECT_NEAR(turned, std::fmod(rate + 360.0f, 360.0f), 0.5f);
    }
}

}  // namespace
}  // namespace bankshot::testing::play
