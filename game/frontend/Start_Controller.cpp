/*
 * Handles the start screen's set-up and buttons using the same saved keys as StartScreen. Set-up
 * decides which buttons respond, shows the coin count and starts a timed sequence; the button
 * handlers then send their events, change scene, switch panels or quit. Nothing is polled per
 * frame, so preference changes made after set-up do not show until start() runs again.
 */
#include "frontend/Start_Controller.hpp"

#include "ads/AdManager.hpp"
#include "state/keys.hpp"
#include "platform/analytics.hpp"
#include "platform/animation.hpp"
#include "platform/device.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/scene_loading.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

namespace {
// Holds back both the banner request and the start button's animation, which share one sequence.
constexpr float kBannerDelay = 3.0f;
constexpr int kLatchLevel = 12;
}  // namespace

void Start_Controller::start() {
    Preferences& p = prefs();
    // Only a stored 0 switches this button off here.
    if (p.get_int(keys::kAds) == 0) noad_btn.set_interactable(false);

    button.set_interactable(false);
    // Both values are read before the latch is written, so onetimestoreactive stays 0 for the
    // visit that first opens the button, although the saved key is already 1.
    onetimestoreactive = p.get_int(keys::kOneTimeLevelGet);
    getlevel = p.get_int(keys::level_finished(kLatchLevel));
    log().info("Level 14    " + to_text(getlevel));
    // Latch 1 is enough by itself. With latch 0 and level key 0 neither check passes, and the
    // button stays closed with the note showing.
    if (onetimestoreactive == 1) button.set_interactable(true);
    // The latch keeps the button open even after the level key is reset.
    if (getlevel == 1 && onetimestoreactive == 0) {
        button.set_interactable(true);
        p.set_int(keys::kOneTimeLevelGet, 1);
    }
    // Taken from the button rather than the keys, so the note and the button cannot disagree,
    // whichever check opened it.
    locked_note.set_active(!button.interactable());

    ruby = p.get_int(keys::kRuby);
    coins = p.get_int(keys::kCoins);
    coins_text.set_text(to_text(coins));

    analytics().send(events::kStartScreen);
    start_sequence(banner_and_pulse_later());
}

Sequence Start_Controller::banner_and_pulse_later() {
    co_await wait(kBannerDelay);
    // The manager is looked up after the wait, not before, so one that appears during the delay is
    // still used.
    if (AdManager* ads = AdManager::current()) ads->RequestBanner();
    startbtn.animator().play("start_btn_anim");
}

void Start_Controller::StartGame() {
    analytics().send(events::kPlay);
    scenes().load(scenes::kLevelSelect);
}

void Start_Controller::store() {
    analytics().send(events::kStore);
    scenes().load(scenes::kStore);
    // The scene load is requested first, and the ad call is skipped when no manager exists.
    if (AdManager* ads = AdManager::current()) ads->PriorityPrimary();
}

void Start_Controller::getcoins() {
    analytics().send(events::kGetCoins);
    scenes().load(scenes::kGetCoins);
}

void Start_Controller::Gameinfo() { scenes().load(scenes::kGameInfo); }

// Only shows the confirmation; quitting happens in exit(), and cancel_exit() hides it again.
void Start_Controller::sure_to_exit() { suretioexit.set_active(true); }

void Start_Controller::cancel_exit() { suretioexit.set_active(false); }

void Start_Controller::exit() {
    analytics().send(events::kExit);
    device().quit();
}

void Start_Controller::Share() {
    maincanvas.set_active(false);
    sharecanvas.set_active(true);
}

// Restores the main canvas and undoes Share().
void Start_Controller::Share_cancel() {
    maincanvas.set_active(true);
    sharecanvas.set_active(false);
}

void Start_Controller::NoAdbtn() {}

// Each registered name matches its member's spelling, so renaming a member means deciding whether
// its string should change too.
BANKSHOT_REGISTER(Start_Controller) {
    c.field("button", &Start_Controller::button);
    c.field("Ruby_txt", &Start_Controller::Ruby_txt);
    c.field("coins_text", &Start_Controller::coins_text);
    c.field("startbtn", &Start_Controller::startbtn);
    c.field("maincanvas", &Start_Controller::maincanvas);
    c.field("sharecanvas", &Start_Controller::sharecanvas);
    c.field("noad_btn", &Start_Controller::noad_btn);
    c.field("suretioexit", &Start_Controller::suretioexit);
    c.field("locked_note", &Start_Controller::locked_note);
    c.op("StartGame", &Start_Controller::StartGame);
    c.op("store", &Start_Controller::store);
    c.op("getcoins", &Start_Controller::getcoins);
    c.op("Gameinfo", &Start_Controller::Gameinfo);
    c.op("sure_to_exit", &Start_Controller::sure_to_exit);
    c.op("cancel_exit", &Start_Controller::cancel_exit);
    c.op("exit", &Start_Controller::exit);
    c.op("Share", &Start_Controller::Share);
    c.op("Share_cancel", &Start_Controller::Share_cancel);
    c.op("NoAdbtn", &Start_Controller::NoAdbtn);
}

}  // namespace bankshot::game
