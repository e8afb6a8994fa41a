/*
 * On every start, adds Coins to the saved wallet and stores the sum at once, stopping at the int
 * limits instead of wrapping. The amount paid also stays in the class-wide publiccoins.
 */
#include "results/Coin_Controller.hpp"

#include "state/keys.hpp"
#include "state/sums.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

void Coin_Controller::start() {
    shared.publiccoins = Coins;
    log().info(to_text(shared.publiccoins));
    getcoin = add_saturated(prefs().get_int(keys::kCoins), Coins);
    prefs().set_int(keys::kCoins, getcoin);
}

BANKSHOT_REGISTER(Coin_Controller) {
    c.field("Coins", &Coin_Controller::Coins);
    c.field("coinss", &Coin_Controller::coinss);
    c.reset([] { Coin_Controller::shared = {}; });
}

}  // namespace bankshot::game
