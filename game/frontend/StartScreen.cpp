/*
 * Drives the start screen: starting reads the saved progress and wallet, sets the buttons to
 * match, then launches a delayed sequence for the banner and the start button's animation. The
 * remaining handlers react to buttons by loading a scene, showing or hiding a panel, or quitting.
 * Ad calls go through a manager that may be absent, and the screen works without it.
 */
#include "frontend/StartScreen.hpp"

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
constexpr float kBannerDelay = 3.0f;
constexpr int kLatchLevel = 12;
}  // namespace

void StartScreen::start() {
    Preferences& p = prefs();
    // A saved 0 disables this button; other values leave it as the scene set it.
    if (p.get_int(keys::kAds) == 0) no_ads_button.set_interactable(false);

    // Starts closed, since the checks below only ever open it.
    latched_button.set_interactable(false);
    latch_open = p.get_int(keys::kOneTimeLevelGet);
    level12_finished = p.get_int(keys::level_finished(kLatchLevel));
    log().info("Level 14    " + to_text(level12_finished));
    if (latch_open == 1) latched_button.set_interactable(true);
    // The latch keeps the button open even after the level key is reset.
    if (level12_finished == 1 && latch_open == 0) {
        // First visit after level 12: the level key is 1 and the latch 0, so the button opens and
        // 1 is saved. On the next visit the latch reads 1 and opens it by itself.
        latched_button.set_interactable(true);
        p.set_int(keys::kOneTimeLevelGet, 1);
    }
    // Reads the button's final state, so it must stay after both checks.
    locked_note.set_active(!latched_button.interactable());

    ruby_ = p.get_int(keys::kRuby);
    coins_ = p.get_int(keys::kCoins);
    coins_label.set_text(to_text(coins_));

    analytics().send(events::kStartScreen);
    start_sequence(banner_and_pulse_later());
}

Sequence StartScreen::banner_and_pulse_later() {
    co_await wait(kBannerDelay);
    // Without a manager the banner is skipped, but the animation still plays.
    if (AdManager* ads = AdManager::current()) ads->request_banner();
    start_button.animator().play("start_btn_anim");
}

void StartScreen::start_game() {
    analytics().send(events::kPlay);
    scenes().load(scenes::kLevelSelect);
}

void StartScreen::open_store() {
    analytics().send(events::kStore);
    scenes().load(scenes::kStore);
    if (AdManager* ads = AdManager::current()) ads->show_interstitial_either_network();
}

void StartScreen::get_coins() {
    analytics().send(events::kGetCoins);
    scenes().load(scenes::kGetCoins);
}

void StartScreen::game_info() { scenes().load(scenes::kGameInfo); }

void StartScreen::ask_to_exit() { exit_confirm.set_active(true); }

void StartScreen::cancel_exit() { exit_confirm.set_active(false); }

void StartScreen::exit() {
    analytics().send(events::kExit);
    device().quit();
}

// Hides the main panel while sharing; cancel_share() makes the opposite swap.
void StartScreen::share() {
    main_panel.set_active(false);
    share_panel.set_active(true);
}

void StartScreen::cancel_share() {
    main_panel.set_active(true);
    share_panel.set_active(false);
}

void StartScreen::no_ads() {}

// The quoted names differ from most of the C++ members they bind, so a member can be renamed here
// without changing its registered name.
BANKSHOT_REGISTER_AS(StartScreen, "Start_Controller") {
    c.field("button", &StartScreen::latched_button);
    c.field("Ruby_txt", &StartScreen::ruby_label);
    c.field("coins_text", &StartScreen::coins_label);
    c.field("startbtn", &StartScreen::start_button);
    c.field("maincanvas", &StartScreen::main_panel);
    c.field("sharecanvas", &StartScreen::share_panel);
    c.field("noad_btn", &StartScreen::no_ads_button);
    c.field("suretioexit", &StartScreen::exit_confirm);
    c.field("locked_note", &StartScreen::locked_note);
    c.op("StartGame", &StartScreen::start_game);
    c.op("store", &StartScreen::open_store);
    c.op("getcoins", &StartScreen::get_coins);
    c.op("Gameinfo", &StartScreen::game_info);
    c.op("sure_to_exit", &StartScreen::ask_to_exit);
    c.op("cancel_exit", &StartScreen::cancel_exit);
    c.op("exit", &StartScreen::exit);
    c.op("Share", &StartScreen::share);
    c.op("Share_cancel", &StartScreen::cancel_share);
    c.op("NoAdbtn", &StartScreen::no_ads);
}

}  // namespace bankshot::game
