/*
 * Runs the bonus round as a chain of timed sequences that spawn hurdles and coins above the view.
 * Caught coins reach it through the kBonusCoins preference, which update() follows on the label,
 * while the shared lost flag, set by a hurdle, opens the loss panel. collect_bonus() moves the
 * round's coins into kCoins and loads the start scene.
 */
#include "results/BonusRoundController.hpp"

#include "results/BonusCoin.hpp"
#include "state/keys.hpp"
#include "state/sums.hpp"
#include "platform/drawing.hpp"
#include "platform/preferences.hpp"
#include "platform/random.hpp"
#include "platform/registry.hpp"
#include "platform/scene_loading.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

namespace {
constexpr float kHurdleEvery = 1.5f;
constexpr float kCoinAfterHurdle = 3.0f;
}  // namespace

void BonusRoundController::start() {
    shared.lost = false;
    coins_shown = 0;
    prefs().set_int(keys::kBonusCoins, 0);
    // view_corner is filled in further down, which is in time because the sequence waits 1.5
    // seconds before a drop first reads it.
    start_sequence(next_hurdle_and_coin());

    const Camera cam = main_camera();
    const float depth = cam.object().position().z;
    const Vec3 corner = cam.screen_to_world({float(screen().width()), float(screen().height()), depth});
    view_corner = corner.xy();
}

Sequence BonusRoundController::next_hurdle_and_coin() {
    co_await wait(kHurdleEvery);
    // A successful drop has already started the next sequence, so sequences overlap: hurdles come
    // at about 1.5, 3 and 4.5 seconds, the first coin at 4.5. With no templates the chain ends
    // here, without a coin.
    if (!drop_hurdle()) co_return;
    co_await wait(kCoinAfterHurdle);
    drop_coin();
}

float BonusRoundController::random_x() { return random().range_float(-view_corner.x, view_corner.x); }

bool BonusRoundController::drop_hurdle() {
    if (hurdle_templates.empty()) return false;
    const int index = random().range_int(0, int(hurdle_templates.size()));
    log().info("Pref num  " + to_text(index));
    const float x = random_x();
    spawn(hurdle_templates[std::size_t(index)], {x, 2.0f * view_corner.y, 0.0f});
    start_sequence(next_hurdle_and_coin());
    return true;
}

void BonusRoundController::drop_coin() {
    const float x = random_x();
    spawn(coin_template, {x, 2.0f * view_corner.y, 0.0f});
}

void BonusRoundController::update() {
    // The label rises by one coin value per frame until it has caught up with the stored count.
    if (coins_shown < prefs().get_int(keys::kBonusCoins)) {
        coins_shown = add_saturated(coins_shown, BonusCoin::kValue);
        coins_label.set_text(to_text(coins_shown));
    }
    if (shared.lost) loss_panel.set_active(true);
}

void BonusRoundController::collect_bonus() {
    Preferences& p = prefs();
    // A coin caught and still flying to the counter is the player's too.
    const int bonus = add_saturated(p.get_int(keys::kBonusCoins), BonusCoin::take_flying());
    p.set_int(keys::kCoins, add_saturated(p.get_int(keys::kCoins), bonus));
    p.set_int(keys::kBonusCoins, 0);
    scenes().load(scenes::kStart);
}

BANKSHOT_REGISTER_AS(BonusRoundController, "BonusRound_Controller") {
    c.field("losecanvas", &BonusRoundController::loss_panel);
    c.field("coin_text", &BonusRoundController::coins_label);
    c.field("prefs", &BonusRoundController::hurdle_templates);
    c.field("coin_pref", &BonusRoundController::coin_template);
    c.op("CollectBonus", &BonusRoundController::collect_bonus);
    c.reset([] { BonusRoundController::shared = {}; });
}

}  // namespace bankshot::game
