// Bricks: shuttling, the bomb ball and the invisible ball.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "play/SpecialBallSelector.hpp"
#include "play/Brick.hpp"
#include "platform/drawing.hpp"
#include "platform/physics.hpp"
#include "support/harness.hpp"

namespace bankshot::game {
namespace {

using bankshot::testing::Harness;

// Flies balls at bricks in a simulated scene and checks how the bricks move, when they blow up and
// which balls they let through. The BrickTest fixture loads the scene and runs one frame before
// each test, so its bricks have already started when a test body begins. The layer test builds its
// own harness instead, because it must set the selection flags between the load and that first
// frame. The Ballcontroller::shared flags tie the two together: the tests raise them by hand in
// place of a player's selection, then look at what the hit left of them.
constexpr int kBrickScene = 7;

class BrickTest : public ::testing::Test {
protected:
    Harness h{std::filesystem::path(BANKSHOT_TEST_DATA_DIR) / "hazards"};

    void SetUp() override {
        h.load(kBrickScene);
        h.frames(1);
    }
    void send_down(Object ball) { ball.body().set_velocity({0.0f, -4.0f}); }
    bool sound_played(const std::string& sound) {
        auto& s = h.backend().sounds_played;
        return std::find(s.begin(), s.end(), sound) != s.end();
    }
};

TEST_F(BrickTest, ShuttlesBetweenItsEndsInItsParentsFrame) {
    // Ends at local x -1 and 1 under a parent at (0.5, 3); speed 2.
    Object b = h.find("MoverBrick");
    ASSERT_TRUE(b.exists());
    // The furthest the brick may go in one frame at speed 2. Holding every frame to it catches a
    // brick that jumps to an end instead of travelling there.
    const float step = 2.0f * float(Harness::kFrame);
    std::vector<float> turns;
    float prev = b.local_position().x;
    float dir = 0.0f;
    for (int i = 0; i < int(3.2 / Harness::kFrame); ++i) {
        h.frames(1);
        const Vec3 local = b.local_position();
        const Vec3 world = b.position();
        ASSERT_LE(std::abs(local.x - prev), step + 1e-4f) << "frame " << i;
        ASSERT_GE(local.x, -1.0f - 1e-4f);
        ASSERT_LE(local.x, 1.0f + 1e-4f);
        ASSERT_NEAR(local.y, 0.0f, 1e-5f);
        ASSERT_NEAR(world.x, local.x + 0.5f, 1e-4f);
        ASSERT_NEAR(world.y, 3.0f, 1e-4f);
        const float d = local.x - prev;
        // Frames without movement are skipped, so a pause at an end is not taken for a change of
        // direction.
        if (d != 0.0f) {
            const float nd = d > 0 ? 1.0f : -1.0f;
            if (dir == 0.0f) {
                EXPECT_GT(nd, 0.0f) << "first heads for the marker";
            }
            // A reversal shows only once the brick has moved back, so the turning point is the
            // position of the frame before, still held in prev.
            if (dir != 0.0f && nd != dir) turns.push_back(prev);
            dir = nd;
        }
        prev = local.x;
    }
    // It turns on coming within 0.1 of an end: high, low, high.
    ASSERT_EQ(turns.size(), 3u);
    // With ends at -1 and 1 and a reach of 0.1, the turns fall at or beyond 0.9 and -0.9.
    EXPECT_GE(turns[0], 0.9f - 1e-4f);
    EXPECT_LE(turns[1], -0.9f + 1e-4f);
    EXPECT_GE(turns[2], 0.9f - 1e-4f);
}

TEST_F(BrickTest, CoincidentEndsOrZeroSpeedStandStill) {
    for (const char* name : {"CoincidentBrick", "StoppedBrick"}) {
        SCOPED_TRACE(name);
        Object b = h.find(name);
        ASSERT_TRUE(b.exists());
        const Vec3 before = b.position();
        h.run_for(1.0);
        EXPECT_EQ(b.position(), before);
    }
}

TEST_F(BrickTest, StandsStillWhileTimeIsStopped) {
    Object b = h.find("MoverBrick");
    h.run_for(0.3);
    const Vec3 before = b.position();
    h.world().time().set_time_scale(0.0f);
    h.run_for(1.0);
    EXPECT_EQ(b.position(), before);
    // Moving again proves that the stopped clock held the brick. The check for a larger x needs
    // the brick to be still on its first leg, which heads right, so the 0.3 s and 0.1 s runs have
    // to stay short.
    h.world().time().set_time_scale(1.0f);
    h.run_for(0.1);
    EXPECT_GT(b.position().x, before.x);
}

TEST_F(BrickTest, ABombBallBlowsTheBrickUpAndHandsBackThePlainBall) {
    SpecialBallSelector::shared.bomb_ball_chosen = true;
    Object target = h.find("Target");
    Object bomb = h.find("BombBall");
    ASSERT_TRUE(target.exists() && bomb.exists());
    send_down(bomb);
    for (int i = 0; i < 60 && bomb.exists(); ++i) h.frames(1);
    ASSERT_FALSE(bomb.exists()) << "the bomb ball is used up on the hit";

    EXPECT_TRUE(target.exists());
    EXPECT_FALSE(target.sprite().enabled()) << "vanishes at once";
    EXPECT_TRUE(sound_played("hit"));
    Object blast = h.find("blast(Clone)");
    ASSERT_TRUE(blast.exists());
    EXPECT_NEAR(blast.position().x, target.position().x, 1e-4f);
    EXPECT_NEAR(blast.position().y, target.position().y, 1e-4f);
    EXPECT_FALSE(SpecialBallSelector::shared.bomb_ball_chosen);
    EXPECT_TRUE(SpecialBallSelector::shared.plain_ball_shown);

    h.run_for(0.45);
    EXPECT_TRUE(target.exists()) << "removed before half a second";
    h.run_for(0.1);
    EXPECT_FALSE(target.exists());
    EXPECT_TRUE(blast.exists()) << "the blast is not the brick's to remove";
}

TEST(BrickLayersTest, OnlyASelectedInvisibleBallPassesThroughAndNothingElseHarmsTheBrick) {
    struct Case {
        const char* ball;
        bool invisible_selected;
        bool passes;
    };
    const Case cases[] = {
        {"GhostBall", true, true},
        {"GhostBall", false, false},
        {"PlainBall", true, false},
        {"PlainBall", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ball) + (c.invisible_selected ? " with" : " without") + " the invisible ball selected");
        // The layer switch lasts for the run, so every case gets a fresh one.
        Harness h{std::filesystem::path(BANKSHOT_TEST_DATA_DIR) / "hazards"};
        h.load(kBrickScene);
        SpecialBallSelector::shared.invisible_ball_chosen = c.invisible_selected;
        SpecialBallSelector::shared.bomb_ball_chosen = true;  // a plain hit must not end a bomb selection
        h.frames(1);
        Physics& physics = h.world().physics();
        EXPECT_EQ(physics.layer_collision_ignored(Brick::kInvisibleBallLayer, Brick::kBrickLayer), c.invisible_selected);
        Object ball = h.find(c.ball);
        Object target = h.find("Target");
        ball.body().set_velocity({0.0f, -4.0f});
        h.run_for(0.6);
        ASSERT_TRUE(ball.exists());
        // The target's underside is at y -1.15; resting on top the ball's centre is at -0.7.
        if (c.passes) {
            EXPECT_LT(ball.position().y, -1.3f);
        } else {
            EXPECT_GT(ball.position().y, -0.8f);
        }
        EXPECT_TRUE(target.exists());
        EXPECT_TRUE(target.sprite().enabled());
        EXPECT_FALSE(h.find("blast(Clone)").exists());
        EXPECT_TRUE(SpecialBallSelector::shared.bomb_ball_chosen);

        if (c.invisible_selected) {
            // Nothing switches it back, not even the next level.
            SpecialBallSelector::shared.invisible_ball_chosen = false;
            h.load(kBrickScene);
            h.frames(1);
            EXPECT_TRUE(physics.layer_collision_ignored(Brick::kInvisibleBallLayer, Brick::kBrickLayer));
        }
    }
}

// Bricks move per frame (60 a second) and physics steps 50 times a second:
// a ball that a brick carries or pushes must still feel the brick's own speed.
class BrickRideTest : public ::testing::Test {
protected:
    static constexpr int kRideScene = 12;
    static constexpr float kBrickSpeed = 2.0f;
    Harness h{std::filesystem::path(BANKSHOT_TEST_DATA_DIR) / "hazards"};
    void SetUp() override { h.load(kRideScene); }
};

TEST_F(BrickRideTest, ABallPushedByAMovingBrickLeavesAtTheBricksSpeed) {
    Object pushed = h.find("Pushed");
    Object pusher = h.find("Pusher");
    ASSERT_TRUE(pushed.exists() && pusher.exists());
    // The brick reaches the ball after about 0.6 s; every frame phase of the
    // 60 Hz frames against the 50 Hz steps comes round within 0.1 s.
    h.run_for(1.5);
    EXPECT_GT(pushed.position().x, 1.0f) << "the brick reached the ball";
    const float speed = pushed.body().velocity().x;
    EXPECT_NEAR(speed, kBrickSpeed, 0.1f * kBrickSpeed) << "a frictionless ball keeps the speed it was given";
    EXPECT_NEAR(pushed.body().velocity().y, 0.0f, 1e-3f);
    EXPECT_LT(pusher.position().x, 3.0f - 0.1f) << "the brick is still on its way out";
}

TEST_F(BrickRideTest, ABallRidesALiftSmoothlyAndSitsOnTheDrawnBrick) {
    Object rider = h.find("Rider");
    Object lift = h.find("Lift");
    ASSERT_TRUE(rider.exists() && lift.exists());
    h.run_for(0.5);  // under way, and the ball settled on it
    const float resting = 0.1f + 0.15f;  // half the lift's height and the ball's radius
    const float frame_motion = kBrickSpeed * float(Harness::kFrame);
    for (int i = 0; i < 120; ++i) {
        h.frames(1);
        ASSERT_LT(lift.position().y, 3.5f) << "still going up";
        // At 2 u/s the ball's own speed must not jump between steps that carry
        // one frame's motion and steps that carry two.
        EXPECT_NEAR(rider.body().velocity().y, kBrickSpeed, 0.1f) << "frame " << i;
        // The brick drawn this frame is at most one frame's motion ahead of
        // the step the ball last rode on.
        const float gap = rider.position().y - lift.position().y;
        EXPECT_LE(gap, resting + 0.01f) << "frame " << i;
        EXPECT_GE(gap, resting - frame_motion - 0.01f) << "frame " << i;
    }
}

}  // namespace
}  // namespace bankshot::game
