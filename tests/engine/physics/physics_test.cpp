// Box2D underneath the objects: body kinds, collider shapes, velocity,
// teleports, kinematic bodies moved by their objects, kinematic moves, the
// simulated flag and the layer matrix.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/physics.hpp"
#include "support/engine_probe.hpp"
#include "support/harness.hpp"

namespace bankshot::testing {
namespace {

constexpr double kStep = 0.02;

bool noted(const std::string& line) {
    auto& j = EngineProbe::journal;
    return std::find(j.begin(), j.end(), line) != j.end();
}

class PhysicsTest : public ::testing::Test {
protected:
    Harness h{BANKSHOT_TEST_DATA_DIR "/engine"};
};

TEST_F(PhysicsTest, EachColliderShapeStopsWhatFallsOnItAndReportsTheContact) {
    h.load(5);
    h.run_for(2.0);
    struct Case {
        const char* faller;
        const char* floor;
        float rest_y;  // floor top (0.5) + half the faller's height (0.25)
    };
    for (const Case c : {Case{"BallBox", "BoxFloor", 0.75f}, Case{"BallPolygon", "PolygonFloor", 0.75f},
                         Case{"BallEdge", "EdgeFloor", 0.75f}, Case{"BoxOnCircle", "CircleFloor", 0.75f}}) {
        SCOPED_TRACE(c.faller);
        Object o = h.find(c.faller);
        EXPECT_NEAR(o.position().y, c.rest_y, 0.03f);
        EXPECT_NEAR(o.body().velocity().y, 0.0f, 0.05f);
        EXPECT_TRUE(noted(std::string(c.faller) + " hit " + c.floor));
    }
}

TEST_F(PhysicsTest, DynamicFallsUnderGravityKinematicKeepsItsVelocityStaticStays) {
    h.load(5);
    Object ball = h.find("BallBox");
    Object mover = h.find("Mover");
    Object rock = h.find("Rock");
    mover.body().set_velocity({1.0f, 0.0f});
    for (int i = 0; i < 10; ++i) h.engine().frame(kStep);  // ten steps, before the ball lands
    // Semi-implicit Euler over 10 steps of 0.02 s: v = 1.962, y drop = g dt^2 (1+..+10).
    EXPECT_NEAR(ball.body().velocity().y, -9.81f * 0.2f, 1e-3f);
    EXPECT_NEAR(ball.position().y, 2.0f - 9.81f * 0.02f * 0.02f * 55.0f, 1e-3f);
    EXPECT_NEAR(mover.position().x, 0.2f, 1e-4f);
    EXPECT_NEAR(mover.position().y, -3.0f, 1e-6f);
    EXPECT_EQ(rock.position(), (Vec3{0.0f, -4.5f, 0.0f}));
}

TEST_F(PhysicsTest, MovePositionReachesTheTargetInOneStepAndThenStops) {
    h.load(5);
    // A dynamic body is moved as exactly as a kinematic one: gravity does not
    // pull it off the target during the step.
    for (const char* name : {"Mover", "BallBox"}) {
        SCOPED_TRACE(name);
        Body mover = h.find(name).body();
        const Vec2 start = mover.position();
        const Vec2 target = start + Vec2{0.3f, 0.1f};
        mover.move_position(target);
        EXPECT_EQ(mover.position(), start);  // not before the step
        h.engine().frame(kStep);
        EXPECT_NEAR(mover.position().x, target.x, 1e-5f);
        EXPECT_NEAR(mover.position().y, target.y, 1e-5f);
        EXPECT_NEAR(h.find(name).position().x, target.x, 1e-5f);
        EXPECT_EQ(mover.velocity(), (Vec2{0.0f, 0.0f}));
        // Moved to where it is, step after step (an easing of zero), it is held there.
        for (int i = 0; i < 50; ++i) {
            mover.move_position(mover.position());
            h.engine().frame(kStep);
        }
        EXPECT_NEAR(mover.position().x, target.x, 1e-4f);
        EXPECT_NEAR(mover.position().y, target.y, 1e-4f);
    }
}

TEST_F(PhysicsTest, SettingAPositionTeleportsAndWakesASleepingBody) {
    h.load(5);
    h.run_for(3.0);
    Object ball = h.find("BallBox");
    ASSERT_TRUE(ball.body().asleep());
    ball.set_position({-3.0f, 3.0f, 0.0f});
    EXPECT_EQ(ball.body().position(), (Vec2{-3.0f, 3.0f}));
    EXPECT_FALSE(ball.body().asleep());
    h.run_for(0.3);
    EXPECT_LT(ball.position().y, 2.8f);
    // Body::set_position moves the object too.
    ball.body().set_position({-3.0f, 4.0f});
    EXPECT_EQ(ball.position(), (Vec3{-3.0f, 4.0f, 0.0f}));
}

TEST_F(PhysicsTest, AKinematicBodyMovedByItsObjectGoesThereByVelocityAndCarriesWhatRestsOnIt) {
    h.load(5);
    Object mover = h.find("Mover");
    Object ball = h.find("BallBox");
    // A jump of three units is too far to drive in one step: the body is put there.
    const Vec3 under_ball{-3.0f, 1.0f, 0.0f};
    mover.set_position(under_ball);
    h.engine().frame(kStep);
    EXPECT_EQ(mover.body().position(), (Vec2{-3.0f, 1.0f}));
    h.run_for(1.5);  // the ball lands on the mover's top, above the floor
    ASSERT_NEAR(ball.position().y, 1.5f, 0.03f);
    // Lifted a little every frame, the body follows its object's motion: at
    // a step's end it is where that motion has the object by then (a step
    // ahead of where the object was put), and it gives the ball on top its speed.
    Vec3 at = mover.position();
    for (int i = 0; i < 25; ++i) {
        at.y += 1.0f * float(kStep);
        mover.set_position(at);
        h.engine().frame(kStep);
        // The first lift is measured against the last frame of the run above, a shorter one.
        if (i > 0) {
            EXPECT_NEAR(mover.body().position().y, at.y + 1.0f * float(kStep), 1e-4f);
        }
        EXPECT_EQ(mover.body().velocity(), (Vec2{0.0f, 0.0f}));  // only during the step
    }
    EXPECT_NEAR(ball.body().velocity().y, 1.0f, 0.1f);
    EXPECT_NEAR(ball.position().y - mover.position().y, 0.5f, 0.03f);
    // A velocity of its own goes on moving it on top of its object's motion.
    mover.body().set_velocity({0.5f, 0.0f});
    at = mover.position() + Vec3{0.0f, 0.02f, 0.0f};
    mover.set_position(at);
    h.engine().frame(kStep);
    EXPECT_NEAR(mover.position().x, at.x + 0.5f * float(kStep), 1e-4f);
    EXPECT_NEAR(mover.position().y, at.y + 1.0f * float(kStep), 1e-4f);
    EXPECT_EQ(mover.body().velocity(), (Vec2{0.5f, 0.0f}));
    // Only the object's own motion is carried on, not what its velocity added.
    at = mover.position() + Vec3{0.0f, 0.02f, 0.0f};
    mover.set_position(at);
    h.engine().frame(kStep);
    EXPECT_NEAR(mover.position().x, at.x + 0.5f * float(kStep), 1e-4f);
    EXPECT_NEAR(mover.position().y, at.y + 1.0f * float(kStep), 1e-4f);
    // Put where it already is, it stops following: no motion is left over.
    mover.body().set_velocity({0.0f, 0.0f});
    at = mover.position();
    for (int i = 0; i < 3; ++i) {
        mover.set_position(at);
        h.engine().frame(kStep);
    }
    EXPECT_NEAR(mover.body().position().y, at.y, 1e-4f);
    EXPECT_NEAR(mover.body().position().x, at.x, 1e-4f);
}

TEST_F(PhysicsTest, AChildsBodyFollowsItsParentMovedByHandOrByPhysics) {
    h.load(4);
    h.frames(1);
    auto* timer = h.behaviour<EngineProbe>("Timer");
    ASSERT_NE(timer, nullptr);
    Object copy = timer->spawn_copy({0.0f, 0.0f, 0.0f});
    Object marker = copy.get<EngineProbe>()->ref;  // a child with a (static) body
    ASSERT_TRUE(marker.body().exists());
    copy.set_position({1.0f, 1.0f, 0.0f});
    EXPECT_EQ(copy.body().position(), (Vec2{1.0f, 1.0f}));
    EXPECT_EQ(marker.body().position(), (Vec2{1.5f, 1.0f}));
    // Turning the parent swings the child round it.
    copy.set_rotation(90.0f);
    EXPECT_NEAR(marker.position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(marker.position().y, 1.5f, 1e-5f);
    EXPECT_NEAR(marker.body().position().y, 1.5f, 1e-5f);
    // The parent falls under gravity; the child's body goes with it.
    h.run_for(0.5);
    const Vec3 parent = copy.position();
    EXPECT_LT(parent.y, 0.5f);
    EXPECT_NEAR(marker.body().position().x, marker.position().x, 1e-4f);
    EXPECT_NEAR(marker.body().position().y, marker.position().y, 1e-4f);
    EXPECT_NEAR(distance(marker.position(), parent), 0.5, 1e-4);
}

TEST_F(PhysicsTest, TheSimulatedFlagOfATemplateCarriesIntoLaterCopies) {
    h.load(4);
    h.frames(1);
    auto* timer = h.behaviour<EngineProbe>("Timer");
    ASSERT_NE(timer, nullptr);
    Body tmpl = timer->spawner.root().body();
    ASSERT_TRUE(tmpl.exists());
    tmpl.set_simulated(false);
    Object frozen = timer->spawn_copy({-1.0f, 2.0f, 0.0f});
    EXPECT_FALSE(frozen.body().simulated());
    h.run_for(0.5);
    EXPECT_EQ(frozen.position(), (Vec3{-1.0f, 2.0f, 0.0f}));
    // Switching a copy on leaves the template alone.
    frozen.body().set_simulated(true);
    h.run_for(0.5);
    EXPECT_LT(frozen.position().y, 1.5f);
    EXPECT_FALSE(tmpl.simulated());
    tmpl.set_simulated(true);
    Object live = timer->spawn_copy({1.0f, 2.0f, 0.0f});
    h.run_for(0.5);
    EXPECT_LT(live.position().y, 1.5f);
}

TEST_F(PhysicsTest, IgnoringTwoLayersTakesEffectOnTheNextStepAlsoForTouchingBodies) {
    h.load(6);
    h.run_for(1.0);
    Object ball = h.find("Ball");
    EXPECT_NEAR(ball.position().y, 0.75f, 0.02f);
    EXPECT_TRUE(noted("Ball hit Floor"));
    h.world().physics().ignore_layer_collision(8, 9);
    EXPECT_TRUE(h.world().physics().layer_collision_ignored(9, 8));
    h.run_for(1.0);
    // Through the floor (layer 9), caught by the net (layer 0).
    EXPECT_NEAR(ball.position().y, -2.25f, 0.02f);
    EXPECT_TRUE(noted("Ball hit Net"));
    // And back: a ball lifted above the floor lands on it again.
    h.world().physics().ignore_layer_collision(8, 9, false);
    EXPECT_FALSE(h.world().physics().layer_collision_ignored(8, 9));
    ball.set_position({0.0f, 1.5f, 0.0f});
    h.run_for(1.0);
    EXPECT_NEAR(ball.position().y, 0.75f, 0.02f);
}

TEST_F(PhysicsTest, CollisionsWithADestroyedOrHiddenObjectAreNotDelivered) {
    h.load(1);
    // Destroyed before the step in which the contact would begin.
    h.world().destroy(h.find("Floor"), 0.0f);
    h.engine().frame(kStep);
    EXPECT_FALSE(noted("Ball hit Floor"));
    EXPECT_FALSE(noted("Floor hit Ball"));
    EXPECT_LT(h.find("Ball").body().velocity().y, 0.0f);
}

}  // namespace
}  // namespace bankshot::testing
