#include "results/coin_counter.hpp"

#include "state/keys.hpp"
#include "state/sums.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

void coin_counter::start() {
    shared.getcoins = prefs().get_int(keys::kGameCoins);
    totalcoins = prefs().get_int(keys::kCoins);
    log().info(to_text(shared.getcoins));
    log().info(to_text(totalcoins));
    start_sequence(pay_coins_later());
}

Sequence coin_counter::pay_coins_later() {
    co_await wait(0.01f);
    pay_coins();
}

void coin_counter::pay_coins() {
    totalcoins = add_saturated(totalcoins, shared.getcoins);
    SCORE.set_text(to_text(totalcoins));
    prefs().set_int(keys::kCoins, totalcoins);
    // Paid: coming back to this screen (rate-us "later", a level's back
    // button) must not pay the same level again.
    prefs().set_int(keys::kGameCoins, 0);
    log().info(to_text(totalcoins));
}

BANKSHOT_REGISTER(coin_counter) {
    c.field("SCORE", &coin_counter::SCORE);
    c.reset([] { coin_counter::shared = {}; });
}

}  // namespace bankshot::game
