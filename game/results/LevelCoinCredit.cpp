#include "results/LevelCoinCredit.hpp"

#include "state/keys.hpp"
#include "state/sums.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

void LevelCoinCredit::start() {
    shared.owed = prefs().get_int(keys::kGameCoins);
    wallet = prefs().get_int(keys::kCoins);
    log().info(to_text(shared.owed));
    log().info(to_text(wallet));
    start_sequence(pay_coins_later());
}

Sequence LevelCoinCredit::pay_coins_later() {
    co_await wait(0.01f);
    pay_coins();
}

void LevelCoinCredit::pay_coins() {
    wallet = add_saturated(wallet, shared.owed);
    wallet_label.set_text(to_text(wallet));
    prefs().set_int(keys::kCoins, wallet);
    // Paid: coming back to this screen (rate-us "later", a level's back
    // button) must not pay the same level again.
    prefs().set_int(keys::kGameCoins, 0);
    log().info(to_text(wallet));
}

BANKSHOT_REGISTER_AS(LevelCoinCredit, "coin_counter") {
    c.field("SCORE", &LevelCoinCredit::wallet_label);
    c.reset([] { LevelCoinCredit::shared = {}; });
}

}  // namespace bankshot::game
