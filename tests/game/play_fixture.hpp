// A tiny level for the level-play tests: walls, floor, launcher with its
// arrow, aim input, a goal needing two balls, a shelf, a slowly sliding
// platform, and the loss and pause panels.
#pragma once

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "play/Goal.hpp"
#include "play/PlayerController.hpp"
#include "play/Floor.hpp"
#include "state/keys.hpp"
#include "platform/physics.hpp"
#include "support/harness.hpp"

namespace bankshot::testing::play {

inline std::filesystem::path content() { return std::filesystem::path(BANKSHOT_TEST_DATA_DIR) / "play"; }

inline constexpr int kLevelScene = 9;     // "Level 5"
inline constexpr int kLevel = 5;
inline constexpr int kAdsScene = 13;      // the same level as level 9, with an ad manager
inline constexpr int kMovingGoalScene = 11;
inline constexpr int kRotatingGoalScene = 12;

// Positions where a dropped ball touches something on the first physics step.
inline constexpr Vec3 kInGoal{0.0f, 3.16f, 0.0f};
inline constexpr Vec3 kOnGround{0.0f, -4.66f, 0.0f};
inline constexpr Vec3 kOnLedge{-2.0f, 0.25f, 0.0f};
inline constexpr Vec3 kOnSlider{2.0f, -0.75f, 0.0f};

// Screen pixels (1080 x 1920) of a press in the middle of the screen.
inline constexpr Vec2 kPress{540.0f, 960.0f};

inline constexpr const char* kNoInterstitial = "Interstitial ad not ready at the moment! Please try again later!";

class LevelTest : public ::testing::Test {
protected:
    explicit LevelTest(int scene = kLevelScene, engine::AdSettings ads = {}) : h(content(), ads), scene_(scene) {}

    void SetUp() override {
        h.load(scene_);
        h.frames(1);
        h.events();
        h.log_lines();
    }

    // A behaviour of the current scene; a test whose scene has gone stops with a failure.
    template <class T>
    T& must_find(const std::string& object_name) {
        T* b = h.behaviour<T>(object_name);
        if (!b) throw std::runtime_error("no " + object_name + " in the current scene");
        return *b;
    }
    game::Goal& goal() { return must_find<game::Goal>("Goal"); }
    game::Floor& floor() { return must_find<game::Floor>("ground"); }
    game::PlayerController& launcher() { return must_find<game::PlayerController>("Player"); }
    Object arrow() { return launcher().wrapper.parent(); }

    // Drops a copy of the template that `holder`'s launcher field names.
    Object drop(Vec3 at, const std::string& holder = "Player") {
        Template t = must_find<game::PlayerController>(holder).ball_template;
        t.root().body().set_simulated(true);
        return h.world().spawn(t, at);
    }
    Object drop_and_settle(Vec3 at, const std::string& holder = "Player") {
        Object o = drop(at, holder);
        h.frames(3);
        return o;
    }

    int balls_in_flight() { return h.engine().objects().count(game::names::kBallInFlight); }

    Harness h;

private:
    int scene_;
};

}  // namespace bankshot::testing::play
