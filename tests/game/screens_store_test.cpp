// The store: prices, the not-enough-coins panel, the second shelf, and
// labels that follow the saved keys.
#include <gtest/gtest.h>

#include "frontend/storecontroller.hpp"
#include "screens_fixture.hpp"

namespace bankshot::testing::screens {
namespace {

using game::storecontroller;
namespace keys = game::keys;

class Store : public ::testing::Test {
protected:
    Store() : h(content()) {}

    void open(int coins, int level20 = 0) {
        h.prefs().set_int(keys::kCoins, coins);
        h.prefs().set_int(keys::level_finished(20), level20);
        h.load(game::scenes::kStore);
        h.frames(1);
    }
    storecontroller& shop() { return *h.behaviour<storecontroller>("Shop"); }
    int saved(const char* key) { return h.prefs().get_int(key); }

    Harness h;
};

struct Purchase {
    const char* button;
    int coins;
    bool sold;
    const char* stock_key;
};

void PrintTo(const Purchase& c, std::ostream* os) { *os << c.button << " with " << c.coins << " coins"; }

class StorePrices : public Store, public ::testing::WithParamInterface<Purchase> {};

TEST_P(StorePrices, SellsOnlyWhenTheWalletHoldsThePrice) {
    const Purchase& c = GetParam();
    h.prefs().set_int(c.stock_key, 2);
    open(c.coins);
    h.press(c.button);
    EXPECT_EQ(shop().outofcoin_canvas.active_self(), !c.sold);
    if (c.sold) {
        EXPECT_EQ(saved(c.stock_key), 3);
        EXPECT_EQ(saved(keys::kCoins), 0);
    } else {
        EXPECT_EQ(saved(c.stock_key), 2);
        EXPECT_EQ(saved(keys::kCoins), c.coins);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wallets, StorePrices,
    ::testing::Values(Purchase{"storecontroller.Buybombball", 499, false, keys::kBombs},
                      Purchase{"storecontroller.Buybombball", 500, true, keys::kBombs},
                      Purchase{"storecontroller.BuyInvisball", 999, false, keys::kInvisibleBalls},
                      Purchase{"storecontroller.BuyInvisball", 1000, true, keys::kInvisibleBalls}));

TEST_F(Store, SpendsTheWalletDownAndThenRefuses) {
    open(1500);
    h.press("storecontroller.Buybombball");
    h.press("storecontroller.BuyInvisball");
    EXPECT_EQ(saved(keys::kBombs), 1);
    EXPECT_EQ(saved(keys::kInvisibleBalls), 1);
    EXPECT_EQ(saved(keys::kCoins), 0);
    EXPECT_EQ(label_text(h, "Coins"), "0");
    EXPECT_EQ(label_text(h, "Bombs"), "1");
    EXPECT_EQ(label_text(h, "Invisible"), "1");

    h.press("storecontroller.BuyInvisball");
    EXPECT_EQ(saved(keys::kInvisibleBalls), 1);
    EXPECT_TRUE(shop().outofcoin_canvas.active_self());
    h.press("storecontroller.cancel");
    EXPECT_FALSE(shop().outofcoin_canvas.active_self());
}

TEST_F(Store, LabelsFollowChangesMadeWhileTheStoreIsOpen) {
    h.prefs().set_int(keys::kRuby, 4);
    open(120);
    EXPECT_EQ(label_text(h, "Coins"), "120");
    EXPECT_EQ(label_text(h, "Ruby"), "4");
    EXPECT_EQ(label_text(h, "Bombs"), "0");
    h.prefs().set_int(keys::kCoins, 700);
    h.prefs().set_int(keys::kBombs, 5);
    h.frames(1);
    EXPECT_EQ(label_text(h, "Coins"), "700");
    EXPECT_EQ(label_text(h, "Bombs"), "5");
    h.press("storecontroller.Buybombball");
    EXPECT_EQ(saved(keys::kBombs), 6) << "a purchase starts from the refreshed values";
    EXPECT_EQ(saved(keys::kCoins), 200);
}

TEST_F(Store, TheSecondShelfShowsOnlyOnceLevelTwentyIsFinished) {
    for (int level20 : {0, 2, 1}) {
        open(0, level20);
        for (auto& o : shop().shelf2) EXPECT_EQ(o.active_self(), level20 == 1) << "Level20finished " << level20;
    }
}

TEST_F(Store, GetCoinsAndHomeLeaveTheStore) {
    open(0);
    h.press("storecontroller.Buybombball");
    h.press("storecontroller.Getcoins");
    EXPECT_EQ(scene_index(h), game::scenes::kGetCoins);

    open(0);
    h.press("storecontroller.gohome");
    EXPECT_EQ(scene_index(h), game::scenes::kStart);
}

}  // namespace
}  // namespace bankshot::testing::screens
