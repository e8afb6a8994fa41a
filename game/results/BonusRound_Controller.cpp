/*
 * Drives the bonus round through self-renewing timed sequences and three pieces of shared state.
 * Initiator() drops a hurdle and starts the next sequence; Coin_Initiator() follows with a coin.
 * Hurdles report a loss through shared.Lose, coins report their value through the kBonusCoins
 * preference, and update() polls both to refresh the panel and the label. CollectBonus() settles
 * the round into the wallet.
 */
#include "results/BonusRound_Controller.hpp"

#include "results/Coin_OnBonusRound.hpp"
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

// `prefs` (the hurdle templates) hides Behaviour::prefs(), hence world().prefs().

void BonusRound_Controller::start() {
    // The flag is static and outlives the object, so a loss in an earlier round would otherwise
    // open the panel at once.
    shared.Lose = false;
    coinsss = 0;
    world().prefs().set_int(keys::kBonusCoins, 0);
    start_sequence(next_hurdle_and_coin());

    const Camera cam = main_camera();
    const float depth = cam.object().position().z;
    const Vec3 corner = cam.screen_to_world({float(screen().width()), float(screen().height()), depth});
    screenbounds = corner.xy();
}

Sequence BonusRound_Controller::next_hurdle_and_coin() {
    co_await wait(kHurdleEvery);
    if (!Initiator()) co_return;
    co_await wait(kCoinAfterHurdle);
    Coin_Initiator();
}

// The range mirrors the right edge around zero, so it matches the view only while the camera is
// centred on x = 0.
float BonusRound_Controller::random_x() { return random().range_float(-screenbounds.x, screenbounds.x); }

bool BonusRound_Controller::Initiator() {
    if (prefs.empty()) return false;
    const int index = random().range_int(0, int(prefs.size()));
    log().info("Pref num  " + to_text(index));
    const float x = random_x();
    // Twice the top edge puts the spawn above the view: with screenbounds at (3, 5), x lies
    // between -3 and 3 and y is 10.
    spawn(prefs[std::size_t(index)], {x, 2.0f * screenbounds.y, 0.0f});
    start_sequence(next_hurdle_and_coin());
    return true;
}

void BonusRound_Controller::Coin_Initiator() {
    const float x = random_x();
    spawn(coin_pref, {x, 2.0f * screenbounds.y, 0.0f});
}

void BonusRound_Controller::update() {
    if (coinsss < world().prefs().get_int(keys::kBonusCoins)) {
        coinsss = add_saturated(coinsss, Coin_OnBonusRound::kValue);
        coin_text.set_text(to_text(coinsss));
    }
    if (shared.Lose) losecanvas.set_active(true);
}

void BonusRound_Controller::CollectBonus() {
    Preferences& p = world().prefs();
    // A coin caught and still flying to the counter is the player's too.
    const int bonus = add_saturated(p.get_int(keys::kBonusCoins), Coin_OnBonusRound::take_flying());
    p.set_int(keys::kCoins, add_saturated(p.get_int(keys::kCoins), bonus));
    // Zeroing the round's count after paying it keeps a second press from adding the same coins
    // again.
    p.set_int(keys::kBonusCoins, 0);
    scenes().load(scenes::kStart);
}

BANKSHOT_REGISTER(BonusRound_Controller) {
    c.field("losecanvas", &BonusRound_Controller::losecanvas);
    c.field("coin_text", &BonusRound_Controller::coin_text);
    c.field("prefs", &BonusRound_Controller::prefs);
    c.field("coin_pref", &BonusRound_Controller::coin_pref);
    c.op("CollectBonus", &BonusRound_Controller::CollectBonus);
    c.reset([] { BonusRound_Controller::shared = {}; });
}

}  // namespace bankshot::game
