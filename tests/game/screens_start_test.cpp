// The logo screen, the start screen and the sound and vibration settings on it.
#include <gtest/gtest.h>

#include "ads/AdManager.hpp"
#include "frontend/SoundANDVibration_Controller.hpp"
#include "frontend/SoundController.hpp"
#include "frontend/Start_Controller.hpp"
#include "platform/animation.hpp"
#include "screens_fixture.hpp"

namespace bankshot::testing::screens {
namespace {

using game::SoundANDVibration_Controller;
using game::Start_Controller;
namespace keys = game::keys;

// Checks the logo hand-over, the start screen's buttons and panels, and how the sound and
// vibration settings travel between preferences, shared flags, on/off buttons and the audio
// listener. StartScreen tests write preferences, call open(), then press buttons by name or call
// the controller directly. A sound toggle stores its new value and raises change_in_sound; a later
// fixed step applies it to the listener and lowers the flag, so frames must run before the
// listener is checked.
TEST(LogoScreen, HandsOverToTheStartScreenAfterFourSeconds) {
    Harness h(content());
    h.load(game::scenes::kLogo);
    h.frames(1);
    EXPECT_EQ(h.events(), std::vector<std::string>{"Logo_Screen"});
    // With the first frame this makes about 3.87 s, just short of the hand-over; the next 0.2 s
    // goes past four seconds.
    h.run_for(3.85);
    EXPECT_EQ(scene_index(h), game::scenes::kLogo);
    h.run_for(0.2);
    EXPECT_EQ(scene_index(h), game::scenes::kStart);
}

class StartScreen : public ::testing::Test {
protected:
    StartScreen() : h(content()) {}

    // May be called again within a test. The harness and its preferences stay, so a repeated call
    // acts as a later visit to the screen.
    void open() {
        h.load(game::scenes::kStart);
        h.frames(1);
    }
    Start_Controller& start() { return *h.behaviour<Start_Controller>("StartScreen"); }
    SoundANDVibration_Controller& settings() { return *h.behaviour<SoundANDVibration_Controller>("Settings"); }
    // Looked up on each call, so it needs a loaded scene and follows a reload.
    AudioListener listener() { return h.find("Camera").listener(); }

    Harness h;
};

TEST_F(StartScreen, FreshInstallShowsNoCoinsLocksItsButtonsAndAsksForABannerLater) {
    open();
    EXPECT_EQ(label_text(h, "Coins"), "0");
    EXPECT_FALSE(start().button.interactable());
    EXPECT_FALSE(start().noad_btn.interactable());
    EXPECT_TRUE(contains(h.events(), "Start_Screen"));
    EXPECT_TRUE(contains(h.log_lines(), "Level 14    0"));

    game::AdManager* ads = game::AdManager::current();
    // Stops the test here on null, because the pointer is dereferenced below.
    ASSERT_NE(ads, nullptr);
    // Brackets a delay of three seconds: at about 2.82 s neither the banner nor the button
    // animation has begun, and at 3.12 s both have.
    h.run_for(2.8);
    EXPECT_EQ(ads->banner(), nullptr);
    EXPECT_NE(start().startbtn.animator().current_state(), "start_btn_anim");
    h.run_for(0.3);
    EXPECT_NE(ads->banner(), nullptr);
    EXPECT_EQ(start().startbtn.animator().current_state(), "start_btn_anim");
}

TEST_F(StartScreen, ShowsTheWalletAndKeepsTheNoAdsButtonWhenAdsIsSet) {
    h.prefs().set_int(keys::kCoins, 1234);
    h.prefs().set_int(keys::kAds, 1);
    open();
    EXPECT_EQ(label_text(h, "Coins"), "1234");
    // The same button is locked on a fresh install, where kAds is not set.
    EXPECT_TRUE(start().noad_btn.interactable());
    h.press("Start_Controller.NoAdbtn");
    EXPECT_EQ(scene_index(h), game::scenes::kStart);
}

TEST_F(StartScreen, TheLevelTwelveButtonOpensForGoodOnceLatched) {
    struct Case {
        int level12;
        int latch_before;
        bool open;
        int latch_after;
    };
    // Only a value of exactly 1 for level 12 sets the latch, so 2 leaves the button locked. Once
    // the latch is 1 the button opens even with level 12 at 0, and the latch stays set.
    const Case cases[] = {{0, 0, false, 0}, {1, 0, true, 1}, {0, 1, true, 1}, {1, 1, true, 1}, {2, 0, false, 0}};
    for (const Case& c : cases) {
        // Both keys are rewritten for each case, since a latch set by the previous one is still
        // saved in the same harness.
        h.prefs().set_int(keys::level_finished(12), c.level12);
        h.prefs().set_int(keys::kOneTimeLevelGet, c.latch_before);
        open();
        EXPECT_EQ(start().button.interactable(), c.open) << c.level12 << "/" << c.latch_before;
        EXPECT_EQ(h.prefs().get_int(keys::kOneTimeLevelGet), c.latch_after) << c.level12 << "/" << c.latch_before;
    }
}

TEST_F(StartScreen, ButtonsLeadToTheirScenesWithTheirEvents) {
    struct Case {
        const char* op;
        int scene;
        std::vector<std::string> events;
    };
    const Case cases[] = {{"Start_Controller.StartGame", game::scenes::kLevelSelect, {"Play"}},
                          {"Start_Controller.store", game::scenes::kStore, {"Store"}},
                          {"Start_Controller.Gameinfo", game::scenes::kGameInfo, {}}};
    for (const Case& c : cases) {
        h.prefs().set_int(keys::kOneTimeLevelGet, 1);  // opens the game-info button of this scene
        // Each press below leaves the start screen, so every case has to open it again.
        open();
        // Opening the screen sends events of its own; they are dropped so that the exact
        // comparison sees only those of the press.
        h.events();
        h.press(c.op);
        EXPECT_EQ(scene_index(h), c.scene) << c.op;
        EXPECT_EQ(h.events(), c.events) << c.op;
    }
}

TEST_F(StartScreen, SharePanelAndExitConfirmation) {
    open();
    Start_Controller& s = start();
    h.press("Start_Controller.Share");
    EXPECT_FALSE(s.maincanvas.active_self());
    EXPECT_TRUE(s.sharecanvas.active_self());
    h.press("Start_Controller.Share_cancel");
    EXPECT_TRUE(s.maincanvas.active_self());
    EXPECT_FALSE(s.sharecanvas.active_self());

    h.press("Start_Controller.sure_to_exit");
    EXPECT_TRUE(s.suretioexit.active_self());
    // Asking to exit only opens the confirmation; the application quits on the second button.
    EXPECT_FALSE(h.backend().quit_called);
    h.press("Start_Controller.cancel_exit");
    EXPECT_FALSE(s.suretioexit.active_self());

    // The cancel above closed the panel, so it is opened again before its exit button is pressed.
    h.press("Start_Controller.sure_to_exit");
    h.events();
    h.press("Start_Controller.exit");
    EXPECT_TRUE(h.backend().quit_called);
    EXPECT_EQ(h.events(), std::vector<std::string>{"Exit"});
}

TEST_F(StartScreen, FirstStartWritesTheDefaultsAndShowsTheOnButtons) {
    open();
    // Both settings are stored as the strings "true" and "false", not as numbers.
    EXPECT_EQ(h.prefs().get_string(keys::kSound), "true");
    EXPECT_EQ(h.prefs().get_string(keys::kVibrate), "true");
    EXPECT_EQ(h.prefs().get_int(keys::kFirstTimeStart), 1);
    EXPECT_TRUE(SoundANDVibration_Controller::shared.soundon);
    EXPECT_TRUE(SoundANDVibration_Controller::shared.vibrationOn);
    // Start-up leaves no sound change pending for the listener.
    EXPECT_FALSE(SoundANDVibration_Controller::shared.change_in_sound);
    EXPECT_TRUE(settings().soundon_btn.active_self());
    EXPECT_FALSE(settings().soundoff_btn.active_self());
    EXPECT_TRUE(settings().vibrateon_btn.active_self());
    EXPECT_FALSE(settings().vibrateoff_btn.active_self());
}

TEST_F(StartScreen, StoredSettingsAreNotOverwrittenAndSwitchTheListenerOffAfterATenthOfASecond) {
    // Marks the defaults as already written. Without it this would count as a first start, which
    // writes "true" for both settings.
    h.prefs().set_int(keys::kFirstTimeStart, 1);
    h.prefs().set_string(keys::kSound, "false");
    h.prefs().set_string(keys::kVibrate, "true");
    open();
    EXPECT_EQ(h.prefs().get_string(keys::kSound), "false");
    EXPECT_TRUE(settings().soundoff_btn.active_self());
    EXPECT_FALSE(settings().soundon_btn.active_self());
    EXPECT_TRUE(settings().vibrateon_btn.active_self());

    // About 0.07 s in, the listener is still on despite the stored "false"; by 0.17 s it must be
    // off.
    h.run_for(0.05);
    EXPECT_TRUE(listener().enabled());
    h.run_for(0.1);
    EXPECT_FALSE(listener().enabled());
    EXPECT_TRUE(h.backend().muted) << "the listener silences the device";
}

TEST_F(StartScreen, SoundToggleReachesTheListenerOnTheNextFixedStep) {
    open();
    // Runs past the start-up delay of a tenth of a second, so any later change of the listener
    // comes from the toggle.
    h.run_for(0.2);
    ASSERT_TRUE(listener().enabled());
    h.log_lines();

    settings().Soundsss();
    // Checked before another frame runs: the flag, the stored value and the buttons change at
    // once, while the listener waits.
    EXPECT_TRUE(SoundANDVibration_Controller::shared.change_in_sound);
    EXPECT_EQ(h.prefs().get_string(keys::kSound), "false");
    EXPECT_TRUE(settings().soundoff_btn.active_self());
    EXPECT_FALSE(settings().soundon_btn.active_self());
    h.frames(2);  // at least one fixed step at 60 frames a second
    EXPECT_FALSE(listener().enabled());
    EXPECT_FALSE(SoundANDVibration_Controller::shared.change_in_sound);

    settings().Soundsss();
    EXPECT_EQ(h.prefs().get_string(keys::kSound), "true");
    h.frames(2);
    EXPECT_TRUE(listener().enabled());
    // Exactly one line per toggle, in order; applying a change on every step would log more.
    EXPECT_EQ(h.log_lines(), (std::vector<std::string>{"false", "true"}));
}

TEST_F(StartScreen, VibrationToggleLeavesTheSoundAlone) {
    open();
    h.run_for(0.2);
    listener().set_enabled(false);  // out of step on purpose: nothing may touch it

    h.press("SoundANDVibration_Controller.Vibration");
    EXPECT_FALSE(SoundANDVibration_Controller::shared.vibrationOn);
    EXPECT_EQ(h.prefs().get_string(keys::kVibrate), "false");
    EXPECT_TRUE(settings().vibrateoff_btn.active_self());
    EXPECT_FALSE(settings().vibrateon_btn.active_self());
    // A raised flag here would let the next fixed step set the listener back to the stored "true",
    // undoing the mismatch made above.
    EXPECT_FALSE(SoundANDVibration_Controller::shared.change_in_sound);
    h.frames(3);
    EXPECT_FALSE(listener().enabled());
    EXPECT_EQ(h.prefs().get_string(keys::kSound), "true");
}

TEST_F(StartScreen, SettingsSurviveTheNextVisit) {
    open();
    h.press("SoundANDVibration_Controller.Soundsss");
    h.press("SoundANDVibration_Controller.Vibration");
    // Flags out of step with the store: the next visit must reload them from it.
    SoundANDVibration_Controller::shared.soundon = true;
    SoundANDVibration_Controller::shared.vibrationOn = true;
    // The same harness loads the scene again, so the stored "false" values are there for start-up
    // to read.
    open();
    EXPECT_FALSE(SoundANDVibration_Controller::shared.soundon);
    EXPECT_FALSE(SoundANDVibration_Controller::shared.vibrationOn);
    EXPECT_TRUE(settings().soundoff_btn.active_self());
    EXPECT_TRUE(settings().vibrateoff_btn.active_self());
    // Long enough for the start-up delay of a tenth of a second to pass and the reloaded setting
    // to reach the listener.
    h.run_for(0.15);
    EXPECT_FALSE(listener().enabled());
}

}  // namespace
}  // namespace bankshot::testing::screens
