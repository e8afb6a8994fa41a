/*
 * Adds the scene-set coins to the stored wallet when the object starts, and records the amount in
 * shared.last_gift.
 */
#include "results/CoinGift.hpp"

#include "state/keys.hpp"
#include "state/sums.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

void CoinGift::start() {
    shared.last_gift = coins;
    log().info(to_text(shared.last_gift));
    // Nothing marks the gift as paid, so each start() adds it again.
    wallet = add_saturated(prefs().get_int(keys::kCoins), coins);
    prefs().set_int(keys::kCoins, wallet);
}

BANKSHOT_REGISTER_AS(CoinGift, "Coin_Controller") {
    c.field("Coins", &CoinGift::coins);
    c.field("coinss", &CoinGift::wallet_label);
    c.reset([] { CoinGift::shared = {}; });
}

}  // namespace bankshot::game
