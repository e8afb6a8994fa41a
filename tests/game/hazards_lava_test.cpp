// Lava tiles burn plain balls and raise the loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "play/Floor.hpp"
#include "support/harness.hpp"

namespace bankshot::game {
namespace {

using bankshot::testing::Harness;

constexpr int kLavaScene = 8;
constexpr int kLavaWithFloorScene = 9;

std::filesystem::path content() { return std::filesystem::path(BANKSHOT_TEST_DATA_DIR) / "hazards"; }

// The burn, the sound, the pending loss and the ball's removal must come together or not at all,
// so each is compared with the same burnt value. The flag can be read after the loop because
// nothing in this scene takes it down.
TEST(LavaTest, BurnsOnlyAPlainBall) {
    struct Case {
        const char* ball;
        bool burnt;
    };
    for (const Case c : {Case{"Plain1", true}, Case{"Bomb", false}, Case{"Ghost", false}}) {
        SCOPED_TRACE(c.ball);
        Harness h{content()};
        h.load(kLavaScene);
        h.frames(1);
        Object ball = h.find(c.ball);
        ASSERT_TRUE(ball.exists());
        ball.body().set_velocity({0.0f, -4.0f});
        Vec3 last = ball.position();
        // The position is saved before each frame because a burnt ball is gone after it. At 4
        // units a second one 50 Hz step moves the ball about 0.08, which the 0.15 allowed for the
        // height below covers.
        for (int i = 0; i < 40 && ball.exists(); ++i) {
            last = ball.position();
            h.frames(1);
        }
        const auto& sounds = h.backend().sounds_played;
        const bool lava_sound = std::find(sounds.begin(), sounds.end(), "lava") != sounds.end();
        Object burn = h.find("burn(Clone)");
        EXPECT_EQ(!ball.exists(), c.burnt);
        EXPECT_EQ(Floor::shared.lava_loss_pending, c.burnt);
        EXPECT_EQ(lava_sound, c.burnt);
        EXPECT_EQ(burn.exists(), c.burnt);
        if (c.burnt && burn.exists()) {
            // Where the ball was when it touched.
            EXPECT_NEAR(burn.position().x, last.x, 0.01f);
            EXPECT_NEAR(burn.position().y, last.y, 0.15f);
        }
        if (!c.burnt) {
            EXPECT_GT(ball.position().y, -0.8f) << "a special ball rests on the lava";
        }
    }
}

// Each ball leaves its own burn, but both raise the same flag, which the floor turns into a single
// loss.
TEST(LavaTest, TwoBallsBurntInOneFrameMakeOneLoss) {
    Harness h{content()};
    h.load(kLavaWithFloorScene);
    h.frames(1);
    Object a = h.find("Plain1");
    Object b = h.find("Plain2");
    a.body().set_velocity({0.0f, -4.0f});
    b.body().set_velocity({0.0f, -4.0f});
    // Empties the log so that the counts at the end cover this loss alone.
    h.log_lines();
    int frames = 0;
    while ((a.exists() || b.exists()) && frames < 40) {
        h.frames(1);
        ++frames;
        ASSERT_EQ(a.exists(), b.exists()) << "the fixture needs both balls burnt in the same frame";
    }
    ASSERT_FALSE(a.exists());
    EXPECT_EQ(h.engine().objects().count("burn(Clone)"), 2);
    EXPECT_FALSE(Floor::shared.lava_loss_pending) << "the floor consumes the flag";
    // Gives the loss time to play out, so that a second one would be counted too.
    h.run_for(0.6);
    const auto lines = h.log_lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "LOOSEEEE"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "You losse"), 1);
}

}  // namespace
}  // namespace bankshot::game
