#include "frontend/Store.hpp"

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

void Store::start() {
    level20_finished = prefs().get_int(keys::level_finished(kShelf2Level));
    for (auto& o : second_shelf) o.set_active(level20_finished == 1);

    // The stocks too, so a purchase before the first frame starts from them.
    refresh();
    ruby_label.set_text(to_text(ruby_));
    coins_label.set_text(to_text(coins_));
}

// The saved keys hold the truth; a change made while the store is open shows
// on the next frame.
void Store::update() {
    refresh();
    bombs_label.set_text(to_text(bomb_balls));
    invisibles_label.set_text(to_text(invisible_balls));
    coins_label.set_text(to_text(coins_));
}

void Store::refresh() {
    const Preferences& p = prefs();
    ruby_ = p.get_int(keys::kRuby);
    coins_ = p.get_int(keys::kCoins);
    bomb_balls = p.get_int(keys::kBombs);
    invisible_balls = p.get_int(keys::kInvisibleBalls);
}

void Store::buy_bomb_ball() { buy(kBombBallPrice, bomb_balls, keys::kBombs); }

void Store::buy_invisible_ball() { buy(kInvisibleBallPrice, invisible_balls, keys::kInvisibleBalls); }

// The new stock is written before the new wallet.
void Store::buy(int price, int& stock, const char* stock_key) {
    // A stock that cannot count one more takes no coins for it, and says so.
    if (stock == std::numeric_limits<int>::max()) {
        stock_full_panel.set_active(true);
        return;
    }
    if (coins_ < price) {
        out_of_coins_panel.set_active(true);
        return;
    }
    coins_ -= price;
    stock += 1;
    prefs().set_int(stock_key, stock);
    prefs().set_int(keys::kCoins, coins_);
}

void Store::cancel() {
    out_of_coins_panel.set_active(false);
    stock_full_panel.set_active(false);
}

void Store::get_coins() { scenes().load(scenes::kGetCoins); }

void Store::go_home() {
    scenes().load(scenes::kStart);
    if (AdManager* ads = AdManager::current()) ads->show_interstitial_either_network();
}

BANKSHOT_REGISTER_AS(Store, "storecontroller") {
    c.field("coin_txt", &Store::coins_label);
    c.field("ruby_text", &Store::ruby_label);
    c.field("numberof_bombballs", &Store::bombs_label);
    c.field("numberof_invisballs", &Store::invisibles_label);
    c.field("outofcoin_canvas", &Store::out_of_coins_panel);
    c.field("stockfull_canvas", &Store::stock_full_panel);
    c.field("shelf2", &Store::second_shelf);
    c.op("Buybombball", &Store::buy_bomb_ball);
    c.op("BuyInvisball", &Store::buy_invisible_ball);
    c.op("cancel", &Store::cancel);
    c.op("Getcoins", &Store::get_coins);
    c.op("gohome", &Store::go_home);
}

}  // namespace bankshot::game
