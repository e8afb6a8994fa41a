#include "frontend/storecontroller.hpp"

#include <limits>

#include "ads/AdManager.hpp"
#include "state/keys.hpp"
#include "state/sums.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/scene_loading.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

namespace {
constexpr int kShelf2Level = 20;
}  // namespace

void storecontroller::start() {
    getlevel = prefs().get_int(keys::level_finished(kShelf2Level));
    // Sets the shelf both ways, so it is hidden whenever the saved key is anything but 1.
    for (auto& o : shelf2) o.set_active(getlevel == 1);

    // The stocks too, so a purchase before the first frame starts from them.
    refresh();
    // The ruby label is written only here, while the coin label is rewritten on each frame.
    ruby_text.set_text(to_text(ruby));
    coin_txt.set_text(to_text(coins));
}

// The saved keys hold the truth; a change made while the store is open shows
// on the next frame.
void storecontroller::update() {
    refresh();
    numberof_bombballs.set_text(to_text(bombballs));
    numberof_invisballs.set_text(to_text(invisbileballs));
    coin_txt.set_text(to_text(coins));
}

void storecontroller::refresh() {
    const Preferences& p = prefs();
    ruby = p.get_int(keys::kRuby);
    coins = p.get_int(keys::kCoins);
    bombballs = p.get_int(keys::kBombs);
    invisbileballs = p.get_int(keys::kInvisibleBalls);
}

void storecontroller::Buybombball() { buy(kBombBallPrice, bombballs, keys::kBombs); }

void storecontroller::BuyInvisball() { buy(kInvisibleBallPrice, invisbileballs, keys::kInvisibleBalls); }

// The new stock is written before the new wallet.
void storecontroller::buy(int price, int& stock, const char* stock_key) {
    // A stock that cannot count one more takes no coins for it, and says so.
    if (stock == std::numeric_limits<int>::max()) {
        stockfull_canvas.set_active(true);
        return;
    }
    if (coins < price) {
        outofcoin_canvas.set_active(true);
        return;
    }
    coins -= price;
    stock += 1;
    prefs().set_int(stock_key, stock);
    prefs().set_int(keys::kCoins, coins);
}

void storecontroller::cancel() {
    outofcoin_canvas.set_active(false);
    stockfull_canvas.set_active(false);
}

void storecontroller::Getcoins() { scenes().load(scenes::kGetCoins); }

void storecontroller::gohome() {
    scenes().load(scenes::kStart);
    if (AdManager* ads = AdManager::current()) ads->PriorityPrimary();
}

BANKSHOT_REGISTER(storecontroller) {
    c.field("coin_txt", &storecontroller::coin_txt);
    c.field("ruby_text", &storecontroller::ruby_text);
    c.field("numberof_bombballs", &storecontroller::numberof_bombballs);
    c.field("numberof_invisballs", &storecontroller::numberof_invisballs);
    c.field("outofcoin_canvas", &storecontroller::outofcoin_canvas);
    c.field("stockfull_canvas", &storecontroller::stockfull_canvas);
    c.field("shelf2", &storecontroller::shelf2);
    c.op("Buybombball", &storecontroller::Buybombball);
    c.op("BuyInvisball", &storecontroller::BuyInvisball);
    c.op("cancel", &storecontroller::cancel);
    c.op("Getcoins", &storecontroller::Getcoins);
    c.op("gohome", &storecontroller::gohome);
}

}  // namespace bankshot::game
