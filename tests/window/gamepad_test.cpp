// Gamepads through SDL's game-controller API, played with SDL's virtual
// joystick: plugged in and out while running, buttons as keys, the stick
// aiming in a level and stepping the focus on menus.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "backend/sdl/gamepad.hpp"

namespace bankshot::sdl {
namespace {

using engine::Key;

class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        pads_.start();
    }
    void TearDown() override {
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
        pads_.stop();
    }

    void plug() {
        device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device_, 0) << SDL_GetError();
        pump(false);
        joystick_ = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device_));
        ASSERT_NE(joystick_, nullptr) << "the gamepad was not opened";
    }

    // Every action of the events waiting.
    std::vector<Gamepads::Action> pump(bool aiming) {
        SDL_JoystickUpdate();
        std::vector<Gamepads::Action> all;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            for (auto& a : pads_.handle(e, aiming)) all.push_back(a);
        }
        return all;
    }

    std::vector<Gamepads::Action> button(SDL_GameControllerButton b, bool down, bool aiming = false) {
        SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0);
        return pump(aiming);
    }

    std::vector<Gamepads::Action> lean(float x, float y, bool aiming) {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x * 32767));
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y * 32767));
        return pump(aiming);
    }

    Gamepads pads_;
    int device_ = -1;
    SDL_Joystick* joystick_ = nullptr;
};

TEST_F(GamepadTest, APadPluggedInWhileRunningIsOpenedAndLetGoWhenPulledOut) {
    EXPECT_EQ(pads_.count(), 0);
    plug();
    EXPECT_EQ(pads_.count(), 1);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device_), 0);
    device_ = -1;
    pump(false);
    EXPECT_EQ(pads_.count(), 0);
}

TEST_F(GamepadTest, ButtonsActAsTheKeys) {
    plug();
    struct Case {
        SDL_GameControllerButton button;
        Key key;
    };
    for (const Case& c : {Case{SDL_CONTROLLER_BUTTON_A, Key::Confirm}, Case{SDL_CONTROLLER_BUTTON_B, Key::Back},
                          Case{SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Key::NextPick},
                          Case{SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Key::PreviousPick},
                          Case{SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left}}) {
        const auto down = button(c.button, true);
        const auto up = button(c.button, false);
        ASSERT_EQ(down.size(), 1u) << c.button;
        ASSERT_EQ(up.size(), 1u) << c.button;
        EXPECT_EQ(down[0].key, c.key);
        EXPECT_TRUE(down[0].down);
        EXPECT_FALSE(up[0].down);
    }
}

TEST_F(GamepadTest, TheStickAimsInALevelWithYUp) {
    plug();
    const auto actions = lean(0.5f, -0.5f, true);  // SDL's y points down: this leans up and right
    ASSERT_FALSE(actions.empty());
    EXPECT_TRUE(actions.back().aim);
    EXPECT_NEAR(actions.back().direction.x, 0.5f, 0.01f);
    EXPECT_NEAR(actions.back().direction.y, 0.5f, 0.01f);
}

TEST_F(GamepadTest, OnMenusTheStickStepsOnceALeanUntilItRests) {
    plug();
    auto keys = lean(0.9f, 0.0f, false);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, Key::Right);
    EXPECT_TRUE(keys[0].down);
    EXPECT_TRUE(lean(1.0f, 0.1f, false).empty()) << "still leaning: no second step";
    keys = lean(0.0f, 0.0f, false);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_FALSE(keys[0].down);
    keys = lean(0.0f, 0.9f, false);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, Key::Down);
}

}  // namespace
}  // namespace bankshot::sdl
