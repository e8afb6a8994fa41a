// Aiming and launching: the drag turns the arrow, a release launches copies
// of the ball template at 13 units per second, one drag launches once.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "play/InputManager.hpp"
#include "play_fixture.hpp"

namespace bankshot::testing::play {
namespace {

constexpr float kSpeed = 13.0f;
// A launch that needs more than six frames counts as none: frames_until_launch then returns -1.
constexpr int kMaxFramesToLaunch = 6;

// Tests drive the pointer by hand where they must look at a drag while it is held, and use the
// harness's whole drag where only the release matters.
class LaunchTest : public LevelTest {
protected:
    game::InputManager& input() { return must_find<game::InputManager>("InputField"); }

    // Runs frames until a ball is in flight; the frames it took, or -1.
    int frames_until_launch() {
        // Counting starts at 1, so a result above zero means a launch. A ball already flying would
        // give 1 at once, so call this only with none in flight.
        for (int i = 1; i <= kMaxFramesToLaunch; ++i) {
            h.frames(1);
            if (balls_in_flight() > 0) return i;
        }
        return -1;
    }

    // Only x and y are compared, since aiming happens in the plane of the screen.
    void expect_up(Vec3 up, Vec3 want) {
        EXPECT_NEAR(up.x, want.x, 1e-3f);
        EXPECT_NEAR(up.y, want.y, 1e-3f);
    }
};

TEST_F(LaunchTest, DragDownLaunchesOneBallStraightUpAtThirteenAndOnlyOnce) {
    h.engine().pointer_down(kPress);
    h.frames(1);
    h.engine().pointer_move(kPress + Vec2{0.0f, -300.0f});
    h.frames(3);
    EXPECT_TRUE(arrow().active_self()) << "the arrow shows while a downward drag is held";
    expect_up(arrow().up(), {0.0f, 1.0f, 0.0f});

    h.engine().pointer_up();
    h.frames(1);
    ASSERT_GT(frames_until_launch(), 0) << "a released downward drag launches";
    EXPECT_FALSE(arrow().active_self());
    EXPECT_EQ(input().drag, (Vec2{0.0f, 0.0f})) << "the launch resets the drag";

    Object ball = h.find(game::names::kBallInFlight);
    const Vec2 v = ball.body().velocity();
    EXPECT_NEAR(v.x, 0.0f, 1e-3f);
    // At most one physics step of gravity has acted since the launch.
    EXPECT_LE(v.y, kSpeed + 1e-3f);
    EXPECT_GT(v.y, kSpeed - 0.5f);
    h.frames(2);
    EXPECT_FALSE(launcher().object().sprite().enabled()) << "the launcher hides while a ball flies";

    // The template was not simulated: the launch must switch it on, or the
    // ball would hang at the launcher.
    h.run_for(1.5);
    EXPECT_EQ(goal().balls, 1) << "the ball flew up into the goal";
    EXPECT_EQ(balls_in_flight(), 0);
    EXPECT_TRUE(launcher().object().sprite().enabled());

    // The same drag must not launch again: a second ball would win the level.
    h.run_for(1.0);
    EXPECT_EQ(goal().balls, 1);
    EXPECT_EQ(balls_in_flight(), 0);
}

TEST_F(LaunchTest, ArrowPointsAwayFromTheDragAndKeepsItsWayWhenThePointerReturns) {
    struct Case {
        Vec2 drag;
        Vec3 up;
    };
    // One over the square root of two. A drag of (300, -300) is about 424.3 long; reversed and
    // divided by that length it gives (-0.707, 0.707).
    const float d = 0.70710678f;
    const std::vector<Case> cases = {
        {{300.0f, -300.0f}, {-d, d, 0.0f}},
        {{-300.0f, -300.0f}, {d, d, 0.0f}},
        {{-200.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},  // a level drag still aims
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "drag " << c.drag.x << "," << c.drag.y);
        h.engine().pointer_down(kPress);
        h.frames(1);
        h.engine().pointer_move(kPress + c.drag);
        h.frames(3);
        EXPECT_TRUE(arrow().active_self());
        expect_up(arrow().up(), c.up);

        // A zero drag has no direction to turn to, so the arrow has to keep its last one.
        h.engine().pointer_move(kPress);
        h.frames(3);
        EXPECT_TRUE(arrow().active_self()) << "a zero drag leaves the arrow as it was";
        expect_up(arrow().up(), c.up);
        // As this release fires nothing, the next case starts without a ball in the air.
        h.engine().pointer_up();
        h.frames(3);
        EXPECT_EQ(balls_in_flight(), 0) << "a drag back to the press point launches nothing";
    }
}

TEST_F(LaunchTest, LevelDragLaunchesHorizontallyAwayFromTheDrag) {
    h.drag(kPress, {-200.0f, 0.0f});
    ASSERT_GT(frames_until_launch(), 0);
    const Vec2 v = h.find(game::names::kBallInFlight).body().velocity();
    // Gravity acts on y alone, so the full speed must be found in x, while y may have dropped
    // slightly below zero.
    EXPECT_NEAR(v.x, kSpeed, 1e-3f);
    EXPECT_LE(v.y, 0.0f);
    EXPECT_GT(v.y, -0.5f);
}

TEST_F(LaunchTest, TapsAndUpwardDragsNeverShowTheArrowNorLaunch) {
    const std::vector<Vec2> drags = {{0.0f, 0.0f}, {0.0f, 300.0f}, {-200.0f, 300.0f}, {200.0f, 300.0f}};
    for (Vec2 drag : drags) {
        SCOPED_TRACE(::testing::Message() << "drag " << drag.x << "," << drag.y);
        // Each drag gets a fresh level, so nothing left by the one before can hide or cause a
        // launch.
        h.load(kLevelScene);
        h.frames(1);
        h.engine().pointer_down(kPress);
        h.frames(1);
        for (int i = 1; i <= 10; ++i) {
            // The pointer moves in ten steps, so the arrow is checked all along the drag and not
            // just at its end.
            h.engine().pointer_move(kPress + drag * (float(i) / 10.0f));
            h.frames(1);
            EXPECT_FALSE(arrow().active_self());
        }
        h.engine().pointer_up();
        // Sixty frames after the release catch a launch that comes late as well as an immediate
        // one.
        for (int i = 0; i < 60; ++i) {
            h.frames(1);
            EXPECT_FALSE(arrow().active_self());
        }
        EXPECT_EQ(balls_in_flight(), 0);
        EXPECT_EQ(goal().balls, 2);
    }
}

TEST_F(LaunchTest, BallamountThreeSpawnsThreeCopiesATenthOfASecondApart) {
    launcher().balls_per_launch = 3;
    goal().balls = 10;  // no completion while the copies fly
    h.drag(kPress, {0.0f, -300.0f});

    std::vector<double> spawned_at;
    int seen = 0;
    for (int i = 0; i < 40; ++i) {
        h.frames(1);
        const std::vector<Object> balls = h.engine().objects().tagged(game::tags::kBall);
        if (int(balls.size()) > seen) {
            spawned_at.push_back(h.world().time().time());
            // The newest copy is the one still at the launcher.
            Object newest = balls.front();
            for (const Object& b : balls) if (b.position().y < newest.position().y) newest = b;
            const Vec2 v = newest.body().velocity();
            EXPECT_NEAR(v.x, 0.0f, 1e-3f);
            EXPECT_GT(v.y, kSpeed - 0.5f);
            EXPECT_LE(v.y, kSpeed + 1e-3f);
        }
        seen = int(balls.size());
    }
    ASSERT_EQ(spawned_at.size(), 3u);
    for (std::size_t i = 1; i < spawned_at.size(); ++i) {
        const double gap = spawned_at[i] - spawned_at[i - 1];
        EXPECT_GE(gap, 0.1 - 1e-6);
        EXPECT_LE(gap, 0.1 + Harness::kFrame + 1e-6);
    }
}

TEST_F(LaunchTest, ALauncherHiddenMidLaunchSendsItsOwedBallsOnTimeAndNoneLater) {
    // Picking a special ball hides the normal launcher between two copies.
    launcher().balls_per_launch = 3;
    goal().balls = 10;
    h.drag(kPress, {0.0f, -300.0f});
    ASSERT_GT(frames_until_launch(), 0);
    Object player = launcher().object();
    player.set_active(false);
    h.run_for(0.25);
    EXPECT_EQ(h.engine().objects().tagged(game::tags::kBall).size(), 3u) << "the launch finishes while hidden";

    h.run_for(2.0);
    const std::size_t settled = h.engine().objects().tagged(game::tags::kBall).size();
    player.set_active(true);
    h.run_for(0.5);
    EXPECT_LE(h.engine().objects().tagged(game::tags::kBall).size(), settled) << "no ball fired without a drag";
}

TEST_F(LaunchTest, DragReleasedInFlightWaitsAndFiresOnceTheBallIsGone) {
    goal().balls = 10;
    h.drag(kPress, {0.0f, -300.0f});
    ASSERT_GT(frames_until_launch(), 0);

    // The second drag points down and to the right, so the ball it fires can be told from the
    // first by its direction.
    h.drag(kPress, {100.0f, -300.0f});
    ASSERT_EQ(balls_in_flight(), 1) << "the first ball is still flying";
    EXPECT_TRUE(input().release) << "a pending downward drag stays released";

    long long gone_frame = -1;
    long long relaunch_frame = -1;
    for (int i = 0; i < 120 && relaunch_frame < 0; ++i) {
        const int before = balls_in_flight();
        EXPECT_LE(before, 1) << "no second ball while the first flies";
        h.frames(1);
        const int after = balls_in_flight();
        // The end of the flight and the relaunch must show in different frames. A swap within one
        // frame would read as 1 before and 1 after, and the first assertion below would fail.
        if (before == 1 && after == 0) gone_frame = h.engine().frame_number();
        if (gone_frame >= 0 && after == 1) relaunch_frame = h.engine().frame_number();
    }
    ASSERT_GE(gone_frame, 0) << "the first ball reached the goal";
    ASSERT_GE(relaunch_frame, 0) << "the pending drag fired";
    EXPECT_LE(relaunch_frame - gone_frame, 2);
    // One ball scored out of 10. The large count keeps the level from completing while the second
    // drag is waiting.
    EXPECT_EQ(goal().balls, 9);

    // It flies up and to the left, away from a drag down and to the right.
    const Vec2 v = h.find(game::names::kBallInFlight).body().velocity();
    EXPECT_LT(v.x, 0.0f);
    EXPECT_GT(v.y, 0.0f);
}

TEST_F(LaunchTest, OnlyCopiesNamedLikeTheBallKeepTheLauncherWaiting) {
    // Balls in flight are counted by the name of the copy. If any dropped object counted, the
    // launcher would wait for this crate and the launch would miss its six frames.
    drop(kOnLedge, "CrateHolder");  // "crate(Clone)" is not a ball in flight
    h.drag(kPress, {0.0f, -300.0f});
    EXPECT_GT(frames_until_launch(), 0);
}

TEST_F(LaunchTest, BallBouncesAudiblyOffWallsOnly) {
    drop_and_settle(kOnLedge);
    EXPECT_TRUE(h.backend().sounds_played.empty()) << "an untagged shelf is silent";
    drop_and_settle({2.66f, 0.0f, 0.0f});  // against the right wall
    // The whole list is compared, so the wall contact must give exactly one sound.
    EXPECT_EQ(h.backend().sounds_played, std::vector<std::string>{"bounce"});
}

TEST_F(LaunchTest, FirstLevelsHandFollowsTheDragAndFourthLevelsHintGoesAtTheFirstRelease) {
    Object hand = h.find("Hand");
    Object hint = h.find("Hint");
    input().level = 1;
    input().tutorial_hand = hand;
    hand.set_active(false);

    h.engine().pointer_down(kPress);
    h.frames(1);
    EXPECT_TRUE(hand.active_self()) << "the press shows the hand";
    h.engine().pointer_move(kPress + Vec2{-200.0f, 300.0f});
    h.frames(2);
    EXPECT_EQ(hand.animator().current_state(), "movinngfinger");
    // Up and to the left: the drag stays released, and the hand shows the drag to make.
    h.engine().pointer_up();
    h.frames(3);
    EXPECT_TRUE(hand.active_self());
    EXPECT_EQ(hand.animator().current_state(), "rutorialanim");
    EXPECT_TRUE(input().release);
    EXPECT_TRUE(hint.active_self()) << "level 1 leaves the hint alone";

    input().level = 4;
    input().pointer_hint = hint;
    h.drag(kPress, {0.0f, 200.0f});
    EXPECT_FALSE(hint.active_self());
    h.engine().pointer_down(kPress);
    h.frames(3);
    EXPECT_FALSE(hint.active_self()) << "nothing shows the hint again";
}

// ---- the keys and the stick -------------------------------------------------

using engine::Key;

class KeyLaunchTest : public LaunchTest {
protected:
    void tap(Key key) {
        h.engine().key_down(key);
        h.engine().key_up(key);
    }
    // The arrow as drawn after this frame points `degrees` clockwise from straight up.
    void expect_arrow(float degrees) {
        EXPECT_TRUE(arrow().active_self());
        const float a = degrees * 3.14159265f / 180.0f;
        expect_up(arrow().up(), {std::sin(a), std::cos(a), 0.0f});
    }
};

struct KeyAimCase {
    const char* name;
    std::vector<std::string> inputs;  // "tap right", "tap left x95", "hold right 1.0", "stick 0.5 0"
    float degrees;
};

void PrintTo(const KeyAimCase& c, std::ostream* os) { *os << c.name; }

class KeyAimSteps : public KeyLaunchTest, public ::testing::WithParamInterface<KeyAimCase> {};

// How far a tap, a held key and the stick turn the aim, and where it stops;
// the arrow shows the aim in the very next frame.
TEST_P(KeyAimSteps, TurnTheAimAndTheArrowShowsItInTheNextFrame) {
    const KeyAimCase& c = GetParam();
    for (const std::string& line : c.inputs) {
        std::istringstream in(line);
        std::string what, side;
        in >> what;
        if (what == "stick") {
            Vec2 d;
            in >> d.x >> d.y;
            h.engine().aim_toward(d);
            continue;
        }
        in >> side;
        const Key key = side == "left" ? Key::Left : Key::Right;
        if (what == "tap") {
            std::string times = "x1";
            in >> times;
            for (int i = 0; i < std::stoi(times.substr(1)); ++i) tap(key);
        } else {
            double seconds = 0.0;
            in >> seconds;
            h.engine().key_down(key);
            h.frames(int(std::lround(seconds / Harness::kFrame)));
            h.engine().key_up(key);
        }
    }
    EXPECT_NEAR(h.engine().keys().aim_degrees(), c.degrees, 1e-3f);
    h.frames(1);
    expect_arrow(c.degrees);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyAimSteps,
    ::testing::Values(
        KeyAimCase{"ATapTurnsOneDegree", {"tap right"}, 1.0f},
        KeyAimCase{"TapsAddUp", {"tap left", "tap left", "tap right", "tap left"}, -2.0f},
        KeyAimCase{"TapsStopLevelOnTheRight", {"tap right x95"}, 90.0f},
        KeyAimCase{"TapsStopLevelOnTheLeft", {"tap left x95"}, -90.0f},
        // A quarter second held (15 frames) is still the tap's degree alone...
        KeyAimCase{"HeldAQuarterSecondIsATap", {"hold right 0.25"}, 1.0f},
        // ...then 40 degrees a second: 45 frames of the second held add 30.
        KeyAimCase{"HeldTurnsFortyDegreesASecond", {"hold right 1.0"}, 31.0f},
        KeyAimCase{"HeldStopsLevel", {"hold left 4.0"}, -90.0f},
        KeyAimCase{"TheStickPointsTheAim", {"stick 1 1"}, 45.0f},
        KeyAimCase{"TheStickAimsFromHalfWayOut", {"stick 0.5 0"}, 90.0f},
        KeyAimCase{"AStickLessThanHalfWayOutChangesNothing", {"tap right", "stick 0.49 0", "stick 0.3 -0.3"}, 1.0f},
        KeyAimCase{"BelowTheHorizonTheStickAimsLevelOnItsSide", {"stick -1 -1"}, -90.0f},
        KeyAimCase{"KeysTurnOnFromWhereTheStickLeftIt", {"stick -1 1", "tap right", "tap right"}, -43.0f}),
    [](const ::testing::TestParamInfo<KeyAimCase>& info) { return info.param.name; });

// At 60 frames a second against 50 steps, one frame in six has no fixed step.
// Whatever the phase, the arrow follows a key in the next frame, and Enter at
// a level aim (a drag neither down nor to the left) launches.
TEST_F(KeyLaunchTest, KeysAimInTheNextFrameAndLaunchLevelOnEveryFramePhase) {
    for (int side : {-1, 1}) {
        for (int phase = 0; phase < 6; ++phase) {
            SCOPED_TRACE(::testing::Message() << (side < 0 ? "left" : "right") << ", phase " << phase);
            h.load(kLevelScene);
            h.frames(1 + phase);
            tap(Key::Right);
            h.frames(1);
            expect_arrow(1.0f);
            h.engine().aim_toward({float(side), 0.0f});
            h.frames(1);
            expect_arrow(90.0f * float(side));
            tap(Key::Confirm);
            const int frames = frames_until_launch();
            ASSERT_GT(frames, 0) << "Enter launched nothing";
            EXPECT_LE(frames, 3) << "the aim input's frame, then the next fixed step";
            const Vec2 v = h.find(game::names::kBallInFlight).body().velocity();
            EXPECT_NEAR(v.x, kSpeed * float(side), 1e-3f);
            EXPECT_NEAR(v.y, 0.0f, 0.5f);
        }
    }
}

}  // namespace
}  // namespace bankshot::testing::play
