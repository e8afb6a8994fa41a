#include "results/WinScreenController.hpp"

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

void WinScreenController::start() {
    if (AdManager* ads = AdManager::current()) {
        ads->RequestRewardAd();
        ads->RequestFullScreenAd();
    }

    Preferences& p = prefs();
    rateus = false;
    feedcloser = p.get_int(keys::kFeedCloser);
    new_level = 0;

    totalcore = add_saturated(p.get_int(keys::kScore), score);
    p.set_int(keys::kScore, totalcore);

    // Its first step only waits, so `rateus` is settled below before it is read.
    start_sequence(play_win_sounds_then_rate_us());

    Levelnum = p.get_int(keys::kLevelNumber);
    Level_Finished.set_text("Level " + to_text(Levelnum));

    const int n = Levelnum;
    if (n % keys::kRateUsEvery != 0) {
        p.set_int(keys::kFeedCloser, 1);
    } else if (n == 0 || n == keys::kLastLevel) {
        return;
    } else if (feedcloser == 0) {
        rateus = true;
    }

    if (n != 0 && n % kBonusEvery == 0) {
        for (auto& o : winscreensss) o.set_active(false);
        bonuslevelcan.set_active(true);
    }
}

Sequence WinScreenController::play_win_sounds_then_rate_us() {
    co_await wait(0.3f);
    audio2.play();
    co_await wait(0.5f);
    audio.play();
    co_await wait(0.2f);
    // Reached 1 s after the start (0.3 + 0.5 + 0.2), once both sounds have been started.
    if (rateus) {
        scenes().load(scenes::kRateUs);
        rateus = false;
    }
}

void WinScreenController::Home() { scenes().load(scenes::kStart); }

void WinScreenController::next_Level() {
    new_level = add_saturated(Levelnum, 1);
    const std::string name = scenes::level_name(new_level);
    if (Levelnum == keys::kLastLevel && campaigndone) {
        // The campaign has no level after this one: it ends here, with a
        // word to the player, and the panel's button leads to the level select.
        bonuslevelcan.set_active(false);
        for (auto& o : winscreensss) o.set_active(false);
        campaigndone.set_active(true);
        return;
    }
    if (keys::is_level(new_level) && scenes().has_scene(name)) {
        scenes().load(name);
        return;
    }
    // After the last level, or when this build does not hold the next one
    // yet: back to the level select rather than a load that goes nowhere.
    if (keys::is_level(new_level)) log().warning(name + " is not in this build; opening the level select");
    scenes().load(scenes::kLevelSelect);
}

void WinScreenController::LevelSelect() { scenes().load(scenes::kLevelSelect); }

void WinScreenController::Cancell() {
    // The player declined: a later reward must not lead to the bonus round.
    AdManager::shared.reward_opens_bonus_round = false;
    bonuslevelcan.set_active(false);
    for (auto& o : winscreensss) o.set_active(true);
}

void WinScreenController::WatchAdtoplayBonus() {
    AdManager::shared.reward_opens_bonus_round = true;
    AdManager::shared.reward_continues_level = false;
    if (AdManager* ads = AdManager::current()) ads->ShowRewardAd();
}

BANKSHOT_REGISTER(WinScreenController) {
    c.field("obj", &WinScreenController::obj);
    c.field("coincounter", &WinScreenController::coincounter);
    c.field("Level_Finished", &WinScreenController::Level_Finished);
    c.field("score", &WinScreenController::score);
    c.field("score_text", &WinScreenController::score_text);
    c.field("audio", &WinScreenController::audio);
    c.field("audio2", &WinScreenController::audio2);
    c.field("winscreensss", &WinScreenController::winscreensss);
    c.field("bonuslevelcan", &WinScreenController::bonuslevelcan);
    c.field("campaigndone", &WinScreenController::campaigndone);
    c.op("Home", &WinScreenController::Home);
    c.op("next_Level", &WinScreenController::next_Level);
    c.op("Cancell", &WinScreenController::Cancell);
    c.op("WatchAdtoplayBonus", &WinScreenController::WatchAdtoplayBonus);
    c.op("LevelSelect", &WinScreenController::LevelSelect);
}

}  // namespace bankshot::game
