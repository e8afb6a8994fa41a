// Gamepads through SDL's game-controller API, played with SDL's virtual
// joystick: plugged in and out while running, buttons as keys, the stick
// aiming in a level and stepping the focus on menus.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "backend/sdl/gamepad.hpp"

namespace bankshot::sdl {
namespace {

using engine::Key;
namespace fs = std::filesystem;

// A stand-in for /sys/class/input: one entry per device, with the key
// capabilities the kernel would list for it.
struct FakeInput {
    // The name depends only on the process id. Test programs running side by side stay apart, but
    // two of these in one process share a tree, and building the second clears what the first had
    // made.
    fs::path root = fs::temp_directory_path() / ("bankshot_input_" + std::to_string(::getpid()));
    fs::path sys = root / "sys";
    fs::path dev = root / "dev" / "input";
    FakeInput() {
        fs::remove_all(root);
        // Only sys is made here; dev appears with the first node(), so a test can begin without a
        // device directory.
        fs::create_directories(sys);
    }
    ~FakeInput() { fs::remove_all(root); }
    void device(const std::string& name, const std::string& keys) {
        fs::create_directories(sys / name / "device" / "capabilities");
        // With empty keys the capabilities directory exists but holds no key file.
        if (!keys.empty()) std::ofstream(sys / name / "device" / "capabilities" / "key") << keys << "\n";
    }
    void node(const std::string& name) {
        fs::create_directories(dev);
        // An ordinary one-byte file takes the place of the device node.
        std::ofstream(dev / name).put('\0');
    }
};

// Key capabilities as this machine's kernel words them, 64 bits a word.
constexpr const char* kKeyboardKeys = "402000000 3803078f800d001 feffffdfffefffff fffffffffffffffe";
constexpr const char* kMouseKeys = "1f0000 0 0 0 0";
// The highest word comes first, so of five words the first holds bits 256 to 319. Its lowest set
// bit here is 48, and 256 + 48 = 304 is BTN_SOUTH.
constexpr const char* kPadKeys = "7cdb000000000000 0 0 0 0";       // BTN_SOUTH and the rest
// Bits 32 to 47 of the first word, so codes 288 to 303, which end just below the gamepad's 304.
constexpr const char* kJoystickKeys = "ffff00000000 0 0 0 0";      // BTN_TRIGGER and on

TEST(GamepadListed, OnlyJoysticksAndGamepadsCount) {
    struct Case {
        const char* what;
        const char* name;
        const char* keys;
        bool listed;
    };
    const Case cases[] = {
        {"a keyboard", "event3", kKeyboardKeys, false},
        {"a mouse", "event4", kMouseKeys, false},
        {"a device with no keys", "event5", "", false},
        {"a gamepad", "event7", kPadKeys, true},
        {"a joystick", "event8", kJoystickKeys, true},
        {"a joystick's own node", "js0", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeInput input;
        // An entry that is neither a joystick nor a gamepad comes first, so the listing is not
        // empty and still has to give false.
        input.device("mice", "");
        EXPECT_FALSE(gamepad_listed(input.sys.string()));
        input.device(c.name, c.keys);
        EXPECT_EQ(gamepad_listed(input.sys.string()), c.listed);
    }
    EXPECT_FALSE(gamepad_listed("/no/such/directory"));
}

TEST(GamepadWatch, SeesAPadPluggedInLaterAndNothingElse) {
    FakeInput input;
    // The watch has to cope with a device directory that is made only after it starts, so just the
    // parent exists here.
    fs::create_directories(input.dev.parent_path());  // no device directory in it yet
    GamepadWatch watch(input.dev.string(), input.sys.string());
    EXPECT_FALSE(watch.seen());
    input.device("event3", kKeyboardKeys);
    input.node("event3");
    EXPECT_FALSE(watch.seen()) << "a keyboard came";
    // A pad counts once it is both listed and has a node. The keyboard's node before had no listed
    // pad to go with it, and this step has the listing without the node.
    input.device("event9", kPadKeys);
    EXPECT_FALSE(watch.seen()) << "listed, but no device node yet";
    input.node("event9");
    EXPECT_TRUE(watch.seen());
    EXPECT_TRUE(watch.seen()) << "and stays seen";

    FakeInput again;
    // No node is made this time: a pad that is already listed when the watch is built is enough.
    again.device("event7", kPadKeys);
    EXPECT_TRUE(GamepadWatch(again.dev.string(), again.sys.string()).seen()) << "one already plugged in";
}

// Feeds one virtual SDL pad through Gamepads. Helpers set the pad's state, and pump() turns it
// into SDL events and collects the actions they give. The tests call plug() first, since button()
// and lean() need joystick_.
class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Lets joystick events through while no window has the focus. It is set before start() so
        // that it holds from the first event.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        pads_.start();
    }
    void TearDown() override {
        // Detaching needs SDL's joystick system, so it comes before stop(). A device_ of -1 means
        // that nothing is attached.
        if (device_ >= 0) SDL_JoystickDetachVirtual(device_);
        pads_.stop();
    }

    void plug() {
        device_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(device_, 0) << SDL_GetError();
        pump(false);
        // SDL finds a joystick by instance id only once it is opened, so a result here proves that
        // the pump above made Gamepads open the pad. The pointer is borrowed, not opened a second
        // time.
        joystick_ = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device_));
        ASSERT_NE(joystick_, nullptr) << "the gamepad was not opened";
    }

    // Every action of the events waiting.
    std::vector<Gamepads::Action> pump(bool aiming) {
        // Changes to a virtual pad become events only at an update, so this must come before the
        // polling.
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
        // Maps -1 to 1 onto the axis range, so 0.5 becomes 16383. Values outside that range would
        // not fit a Sint16.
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
    // Tells TearDown that the pad is already detached.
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
        // Press and release must give exactly one action each; the asserts also guard the indexing
        // below.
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
    // The two axes arrive as separate events, so an earlier action may know only one of them. The
    // last one has both.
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
    // Leaning further, from 0.9 to 1.0 with a little y, gives neither a new press nor a release.
    EXPECT_TRUE(lean(1.0f, 0.1f, false).empty()) << "still leaning: no second step";
    // Coming back to the middle releases the key, and that makes the stick ready for its next
    // step.
    keys = lean(0.0f, 0.0f, false);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_FALSE(keys[0].down);
    // On menus positive y means Down, following SDL's axis, while aiming turns the sign round.
    keys = lean(0.0f, 0.9f, false);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, Key::Down);
}

}  // namespace
}  // namespace bankshot::sdl
