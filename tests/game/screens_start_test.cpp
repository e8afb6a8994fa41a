// The logo screen, the start screen and the sound and vibration settings on it.
#include <gtest/gtest.h>

#include "ads/AdManager.hpp"
#include "frontend/SoundAndVibrationSettings.hpp"
#include "frontend/SoundSwitch.hpp"
#include "frontend/StartScreen.hpp"
#include "platform/animation.hpp"
#include "screens_fixture.hpp"

namespace bankshot::testing::screens {
namespace {

using game::SoundAndVibrationSettings;
using game::StartScreen;
namespace keys = game::keys;

// Checks the timed hand-over from the logo, the start screen's buttons and panels, and the sound
// and vibration settings. Each setting exists twice, as the text "true" or "false" in the
// preferences and as a flag in SoundAndVibrationSettings::shared, and a toggle must change both.
// The camera's listener follows the sound flag with a delay, so tests let time pass before they
// read it. Saved values are written before open, which loads the scene and runs one frame.
TEST(LogoScreen, HandsOverToTheStartScreenAfterFourSeconds) {
    Harness h(content());
    h.load(game::scenes::kLogo);
    h.frames(1);
    EXPECT_EQ(h.events(), std::vector<std::string>{"Logo_Screen"});
    h.run_for(3.85);
    EXPECT_EQ(scene_index(h), game::scenes::kLogo);
    h.run_for(0.2);
    EXPECT_EQ(scene_index(h), game::scenes::kStart);
}

class StartScreenTest : public ::testing::Test {
protected:
    StartScreenTest() : h(content()) {}

    // May be called several times in one test: the scene starts afresh while the preferences keep
    // their values. It leaves the events of the start in the list, so a test that compares exact
    // events must read them away first.
    void open() {
        h.load(game::scenes::kStart);
        h.frames(1);
    }
    StartScreen& start() { return *h.behaviour<StartScreen>("StartScreen"); }
    SoundAndVibrationSettings& settings() { return *h.behaviour<SoundAndVibrationSettings>("Settings"); }
    // Comes back by value but acts as a handle: a change made through one returned listener is
    // seen through the next.
    AudioListener listener() { return h.find("Camera").listener(); }

    Harness h;
};

TEST_F(StartScreenTest, FreshInstallShowsNoCoinsLocksItsButtonsAndAsksForABannerLater) {
    open();
    EXPECT_EQ(label_text(h, "Coins"), "0");
    // Neither button has what opens it here. This one needs level 12 finished or its latch set,
    // and the no-ads button needs the Ads key.
    EXPECT_FALSE(start().latched_button.interactable());
    EXPECT_FALSE(start().no_ads_button.interactable());
    EXPECT_TRUE(contains(h.events(), "Start_Screen"));
    EXPECT_TRUE(contains(h.log_lines(), "Level 14    0"));

    game::AdManager* ads = game::AdManager::current();
    // Stops the test here if there is no manager, because the lines below dereference it.
    ASSERT_NE(ads, nullptr);
    // The banner request and the button's animation are due at about 3 seconds. One frame plus 2.8
    // s comes to about 2.82 s, just before, and the further 0.3 s brings it to about 3.12 s, just
    // after.
    h.run_for(2.8);
    EXPECT_EQ(ads->banner(), nullptr);
    EXPECT_NE(start().start_button.animator().current_state(), "start_btn_anim");
    h.run_for(0.3);
    EXPECT_NE(ads->banner(), nullptr);
    EXPECT_EQ(start().start_button.animator().current_state(), "start_btn_anim");
}

TEST_F(StartScreenTest, ShowsTheWalletAndKeepsTheNoAdsButtonWhenAdsIsSet) {
    h.prefs().set_int(keys::kCoins, 1234);
    h.prefs().set_int(keys::kAds, 1);
    open();
    EXPECT_EQ(label_text(h, "Coins"), "1234");
    EXPECT_TRUE(start().no_ads_button.interactable());
    // The button can be pressed, but the press must leave the player on the start screen.
    h.press("Start_Controller.NoAdbtn");
    EXPECT_EQ(scene_index(h), game::scenes::kStart);
}

TEST_F(StartScreenTest, TheLevelTwelveButtonOpensForGoodOnceLatched) {
    struct Case {
        int level12;
        int latch_before;
        bool open;
        int latch_after;
    };
    // The columns are level 12's value, the latch before, whether the button opens, and the latch
    // after. Row {1, 0} opens the button and writes the latch, {0, 1} stays open by the latch
    // alone, and {2, 0} stays locked because only 1 counts as finished.
    const Case cases[] = {{0, 0, false, 0}, {1, 0, true, 1}, {0, 1, true, 1}, {1, 1, true, 1}, {2, 0, false, 0}};
    for (const Case& c : cases) {
        // Both keys are written in each round since the harness is shared: the latch set by one
        // row would otherwise open the button in the next.
        h.prefs().set_int(keys::level_finished(12), c.level12);
        h.prefs().set_int(keys::kOneTimeLevelGet, c.latch_before);
        open();
        EXPECT_EQ(start().latched_button.interactable(), c.open) << c.level12 << "/" << c.latch_before;
        EXPECT_EQ(h.prefs().get_int(keys::kOneTimeLevelGet), c.latch_after) << c.level12 << "/" << c.latch_before;
    }
}

TEST_F(StartScreenTest, ButtonsLeadToTheirScenesWithTheirEvents) {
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
        // Each press leads to another scene, so the start screen is opened again for every row.
        open();
        // Drops the events sent on opening. The last row expects an empty list, which they would
        // spoil.
        h.events();
        h.press(c.op);
        EXPECT_EQ(scene_index(h), c.scene) << c.op;
        EXPECT_EQ(h.events(), c.events) << c.op;
    }
}

TEST_F(StartScreenTest, SharePanelAndExitConfirmation) {
    open();
    // The reference may be kept for the whole test, because the presses below stay within this
    // scene.
    StartScreen& s = start();
    h.press("Start_Controller.Share");
    EXPECT_FALSE(s.main_panel.active_self());
    EXPECT_TRUE(s.share_panel.active_self());
    h.press("Start_Controller.Share_cancel");
    EXPECT_TRUE(s.main_panel.active_self());
    EXPECT_FALSE(s.share_panel.active_self());

    // Leaving takes two steps: this press just shows the question, and quitting waits for the
    // separate exit press.
    h.press("Start_Controller.sure_to_exit");
    EXPECT_TRUE(s.exit_confirm.active_self());
    EXPECT_FALSE(h.backend().quit_called);
    h.press("Start_Controller.cancel_exit");
    EXPECT_FALSE(s.exit_confirm.active_self());

    h.press("Start_Controller.sure_to_exit");
    // Removes the earlier events so that the comparison after the exit press sees that press
    // alone.
    h.events();
    h.press("Start_Controller.exit");
    EXPECT_TRUE(h.backend().quit_called);
    EXPECT_EQ(h.events(), std::vector<std::string>{"Exit"});
}

TEST_F(StartScreenTest, FirstStartWritesTheDefaultsAndShowsTheOnButtons) {
    open();
    EXPECT_EQ(h.prefs().get_string(keys::kSound), "true");
    EXPECT_EQ(h.prefs().get_string(keys::kVibrate), "true");
    // This marker records that the defaults were written, so a later start keeps what the player
    // chose.
    EXPECT_EQ(h.prefs().get_int(keys::kFirstTimeStart), 1);
    EXPECT_TRUE(SoundAndVibrationSettings::shared.sound_on);
    EXPECT_TRUE(SoundAndVibrationSettings::shared.vibration_on);
    // Writing the defaults is not a change by the player, so nothing is left pending for the
    // listener.
    EXPECT_FALSE(SoundAndVibrationSettings::shared.sound_changed);
    EXPECT_TRUE(settings().sound_on_button.active_self());
    EXPECT_FALSE(settings().sound_off_button.active_self());
    EXPECT_TRUE(settings().vibration_on_button.active_self());
    EXPECT_FALSE(settings().vibration_off_button.active_self());
}

TEST_F(StartScreenTest, StoredSettingsAreNotOverwrittenAndSwitchTheListenerOffAfterATenthOfASecond) {
    // Marks the game as started before. Without it the start would count as the first one and
    // write its defaults over the values below.
    h.prefs().set_int(keys::kFirstTimeStart, 1);
    h.prefs().set_string(keys::kSound, "false");
    h.prefs().set_string(keys::kVibrate, "true");
    open();
    EXPECT_EQ(h.prefs().get_string(keys::kSound), "false");
    EXPECT_TRUE(settings().sound_off_button.active_self());
    EXPECT_FALSE(settings().sound_on_button.active_self());
    EXPECT_TRUE(settings().vibration_on_button.active_self());

    // One frame plus 0.05 s is about 0.07 s, still inside the delay, so the listener is on
    // although sound is stored as off. The next 0.1 s brings it to about 0.17 s, past the delay.
    h.run_for(0.05);
    EXPECT_TRUE(listener().enabled());
    h.run_for(0.1);
    EXPECT_FALSE(listener().enabled());
    EXPECT_TRUE(h.backend().muted) << "the listener silences the device";
}

TEST_F(StartScreenTest, SoundToggleReachesTheListenerOnTheNextFixedStep) {
    open();
    // Lets the delayed setting of the listener at the start go by, so that later changes can come
    // from the toggles alone.
    h.run_for(0.2);
    ASSERT_TRUE(listener().enabled());
    // Empties the log for the exact comparison at the end, which expects one line per toggle with
    // the new value.
    h.log_lines();

    settings().toggle_sound();
    // The toggle raises this flag and does not wait for the listener. Once the listener has
    // followed, the flag is down again, as checked after the frames below.
    EXPECT_TRUE(SoundAndVibrationSettings::shared.sound_changed);
    EXPECT_EQ(h.prefs().get_string(keys::kSound), "false");
    EXPECT_TRUE(settings().sound_off_button.active_self());
    EXPECT_FALSE(settings().sound_on_button.active_self());
    h.frames(2);  // at least one fixed step at 60 frames a second
    EXPECT_FALSE(listener().enabled());
    EXPECT_FALSE(SoundAndVibrationSettings::shared.sound_changed);

    settings().toggle_sound();
    EXPECT_EQ(h.prefs().get_string(keys::kSound), "true");
    h.frames(2);
    EXPECT_TRUE(listener().enabled());
    EXPECT_EQ(h.log_lines(), (std::vector<std::string>{"false", "true"}));
}

TEST_F(StartScreenTest, VibrationToggleLeavesTheSoundAlone) {
    open();
    h.run_for(0.2);
    listener().set_enabled(false);  // out of step on purpose: nothing may touch it

    h.press("SoundANDVibration_Controller.Vibration");
    EXPECT_FALSE(SoundAndVibrationSettings::shared.vibration_on);
    EXPECT_EQ(h.prefs().get_string(keys::kVibrate), "false");
    EXPECT_TRUE(settings().vibration_off_button.active_self());
    EXPECT_FALSE(settings().vibration_on_button.active_self());
    EXPECT_FALSE(SoundAndVibrationSettings::shared.sound_changed);
    // These frames include fixed steps. Had the vibration toggle marked the sound as changed, the
    // listener would be switched on again here, as the sound flag is still true.
    h.frames(3);
    EXPECT_FALSE(listener().enabled());
    EXPECT_EQ(h.prefs().get_string(keys::kSound), "true");
}

TEST_F(StartScreenTest, SettingsSurviveTheNextVisit) {
    open();
    // Both settings go from their default "true" to "false", in the store as well as in the flags.
    h.press("SoundANDVibration_Controller.Soundsss");
    h.press("SoundANDVibration_Controller.Vibration");
    // Flags out of step with the store: the next visit must reload them from it.
    SoundAndVibrationSettings::shared.sound_on = true;
    SoundAndVibrationSettings::shared.vibration_on = true;
    open();
    EXPECT_FALSE(SoundAndVibrationSettings::shared.sound_on);
    EXPECT_FALSE(SoundAndVibrationSettings::shared.vibration_on);
    EXPECT_TRUE(settings().sound_off_button.active_self());
    EXPECT_TRUE(settings().vibration_off_button.active_self());
    // Together with the frame in open this passes the tenth of a second after which the stored
    // setting reaches the listener.
    h.run_for(0.15);
    EXPECT_FALSE(listener().enabled());
}

}  // namespace
}  // namespace bankshot::testing::screens
