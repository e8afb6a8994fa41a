#include "results/WinScreen.hpp"

#include "ads/AdManager.hpp"
#include "state/keys.hpp"
#include "state/sums.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/scene_loading.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

namespace {
constexpr int kBonusEvery = 10;
}  // namespace

void WinScreen::start() {
    if (AdManager* ads = AdManager::current()) {
        ads->request_rewarded();
        ads->request_interstitial();
    }

    Preferences& p = prefs();
    open_rate_us = false;
    rate_us_closed = p.get_int(keys::kFeedCloser);
    next_level_number = 0;

    total_score = add_saturated(p.get_int(keys::kScore), score);
    p.set_int(keys::kScore, total_score);

    // Its first step only waits, so `rateus` is settled below before it is read.
    start_sequence(play_win_sounds_then_rate_us());

    level = p.get_int(keys::kLevelNumber);
    level_label.set_text("Level " + to_text(level));

    const int n = level;
    if (n % keys::kRateUsEvery != 0) {
        p.set_int(keys::kFeedCloser, 1);
    } else if (n == 0 || n == keys::kLastLevel) {
        return;
    } else if (rate_us_closed == 0) {
        open_rate_us = true;
    }

    if (n != 0 && n % kBonusEvery == 0) {
        for (auto& o : panel_contents) o.set_active(false);
        bonus_offer.set_active(true);
    }
}

Sequence WinScreen::play_win_sounds_then_rate_us() {
    co_await wait(0.3f);
    first_sound.play();
    co_await wait(0.5f);
    second_sound.play();
    co_await wait(0.2f);
    if (open_rate_us) {
        scenes().load(scenes::kRateUs);
        open_rate_us = false;
    }
}

void WinScreen::home() { scenes().load(scenes::kStart); }

void WinScreen::next_level() {
    next_level_number = add_saturated(level, 1);
    const std::string name = scenes::level_name(next_level_number);
    if (level == keys::kLastLevel && campaign_done) {
        // The campaign has no level after this one: it ends here, with a
        // word to the player, and the panel's button leads to the level select.
        bonus_offer.set_active(false);
        for (auto& o : panel_contents) o.set_active(false);
        campaign_done.set_active(true);
        return;
    }
    if (keys::is_level(next_level_number) && scenes().has_scene(name)) {
        scenes().load(name);
        return;
    }
    // After the last level, or when this build does not hold the next one
    // yet: back to the level select rather than a load that goes nowhere.
    if (keys::is_level(next_level_number)) log().warning(name + " is not in this build; opening the level select");
    scenes().load(scenes::kLevelSelect);
}

void WinScreen::level_select() { scenes().load(scenes::kLevelSelect); }

void WinScreen::decline_bonus() {
    // The player declined: a later reward must not lead to the bonus round.
    AdManager::shared.reward_opens_bonus_round = false;
    bonus_offer.set_active(false);
    for (auto& o : panel_contents) o.set_active(true);
}

void WinScreen::watch_ad_for_bonus() {
    AdManager::shared.reward_opens_bonus_round = true;
    AdManager::shared.reward_continues_level = false;
    if (AdManager* ads = AdManager::current()) ads->show_rewarded();
}

BANKSHOT_REGISTER_AS(WinScreen, "WinScreenController") {
    c.field("obj", &WinScreen::obj);
    c.field("coincounter", &WinScreen::coin_display);
    c.field("Level_Finished", &WinScreen::level_label);
    c.field("score", &WinScreen::score);
    c.field("score_text", &WinScreen::score_label);
    c.field("audio", &WinScreen::second_sound);
    c.field("audio2", &WinScreen::first_sound);
    c.field("winscreensss", &WinScreen::panel_contents);
    c.field("bonuslevelcan", &WinScreen::bonus_offer);
    c.field("campaigndone", &WinScreen::campaign_done);
    c.op("Home", &WinScreen::home);
    c.op("next_Level", &WinScreen::next_level);
    c.op("Cancell", &WinScreen::decline_bonus);
    c.op("WatchAdtoplayBonus", &WinScreen::watch_ad_for_bonus);
    c.op("LevelSelect", &WinScreen::level_select);
}

}  // namespace bankshot::game
