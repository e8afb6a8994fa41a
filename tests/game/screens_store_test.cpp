// The store: prices, the not-enough-coins panel, the second shelf, and
// labels that follow the saved keys.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "frontend/Store.hpp"
#include "screens_fixture.hpp"

namespace bankshot::testing::screens {
namespace {

using game::Store;
namespace keys = game::keys;

// Opens the store with a chosen wallet and level 20 value, then checks what purchases do to the
// saved keys, the labels and the panels. A sale adds one to a stock and takes the price, while a
// refusal changes neither and raises a panel that gives the reason. open writes just the wallet
// and level 20, so a stock set by a test beforehand survives it. A separate test without this
// fixture loads the game's own content and inspects the draw list, because whether one item hides
// another cannot be read from active flags.
class StoreTest : public ::testing::Test {
protected:
    StoreTest() : h(content()) {}

    void open(int coins, int level20 = 0) {
        h.prefs().set_int(keys::kCoins, coins);
        h.prefs().set_int(keys::level_finished(20), level20);
        h.load(game::scenes::kStore);
        h.frames(1);
    }
    Store& shop() { return *h.behaviour<Store>("Shop"); }
    int saved(const char* key) { return h.prefs().get_int(key); }

    Harness h;
};

// One attempt to buy. In the sold rows coins is exactly the price, which is why the test can
// expect an empty wallet afterwards.
struct Purchase {
    const char* button;
    int coins;
    bool sold;
    const char* stock_key;
};

// Names the button and the wallet in failure messages, since the rows differ in little else.
void PrintTo(const Purchase& c, std::ostream* os) { *os << c.button << " with " << c.coins << " coins"; }

class StorePrices : public StoreTest, public ::testing::WithParamInterface<Purchase> {};

TEST_P(StorePrices, SellsOnlyWhenTheWalletHoldsThePrice) {
    const Purchase& c = GetParam();
    // Starting at 2 keeps the outcomes apart: 3 after a sale, 2 after a refusal, and neither looks
    // like a missing key, which reads as 0.
    h.prefs().set_int(c.stock_key, 2);
    open(c.coins);
    h.press(c.button);
    // The panel must be up exactly when the sale was refused, so a sale that also shows it fails
    // too.
    EXPECT_EQ(shop().out_of_coins_panel.active_self(), !c.sold);
    if (c.sold) {
        EXPECT_EQ(saved(c.stock_key), 3);
        // The price itself is enough: 500 coins buy a bomb ball and leave 0, while 499 are refused
        // and stay 499.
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

TEST_F(StoreTest, SpendsTheWalletDownAndThenRefuses) {
    // The sum of both prices, 500 and 1000, so the second purchase empties the wallet and the
    // third has nothing to spend.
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
    EXPECT_TRUE(shop().out_of_coins_panel.active_self());
    h.press("storecontroller.cancel");
    EXPECT_FALSE(shop().out_of_coins_panel.active_self());
}

// A stock at the largest count the store can keep cannot take one more: the
// purchase takes no coins and the panel says why.
TEST_F(StoreTest, AFullStockTakesNoCoinsAndSaysWhy) {
    for (const char* key : {keys::kBombs, keys::kInvisibleBalls}) {
        SCOPED_TRACE(key);
        h.prefs().set_int(key, std::numeric_limits<int>::max());
        // Enough for either ball, so a refusal cannot come from the wallet.
        open(5000);
        // This compares pointers and not text, which works because key was copied from these same
        // constants in the loop's list.
        h.press(key == keys::kBombs ? "storecontroller.Buybombball" : "storecontroller.BuyInvisball");
        EXPECT_EQ(saved(key), std::numeric_limits<int>::max());
        EXPECT_EQ(saved(keys::kCoins), 5000);
        EXPECT_TRUE(shop().stock_full_panel.active_self());
        EXPECT_FALSE(shop().out_of_coins_panel.active_self()) << "coins are not what is short";
        h.press("storecontroller.cancel");
        EXPECT_FALSE(shop().stock_full_panel.active_self());
        // One short of full still buys.
        h.prefs().set_int(key, std::numeric_limits<int>::max() - 1);
        // Gives the store a frame to take in the key changed behind its back, because a purchase
        // starts from the values it last refreshed.
        h.frames(1);
        h.press(key == keys::kBombs ? "storecontroller.Buybombball" : "storecontroller.BuyInvisball");
        EXPECT_EQ(saved(key), std::numeric_limits<int>::max());
        // The remainder depends on the ball, 4500 or 4000, so the check only asks that something
        // was paid.
        EXPECT_LT(saved(keys::kCoins), 5000);
        EXPECT_FALSE(shop().stock_full_panel.active_self());
        h.prefs().set_int(key, 0);
    }
}

TEST_F(StoreTest, LabelsFollowChangesMadeWhileTheStoreIsOpen) {
    h.prefs().set_int(keys::kRuby, 4);
    open(120);
    EXPECT_EQ(label_text(h, "Coins"), "120");
    EXPECT_EQ(label_text(h, "Ruby"), "4");
    EXPECT_EQ(label_text(h, "Bombs"), "0");
    // Written straight to the preferences while the store is open. The labels must pick this up on
    // the next frame without a reload.
    h.prefs().set_int(keys::kCoins, 700);
    h.prefs().set_int(keys::kBombs, 5);
    h.frames(1);
    EXPECT_EQ(label_text(h, "Coins"), "700");
    EXPECT_EQ(label_text(h, "Bombs"), "5");
    h.press("storecontroller.Buybombball");
    EXPECT_EQ(saved(keys::kBombs), 6) << "a purchase starts from the refreshed values";
    // 700 minus the price of 500. Working from the 120 coins present at opening would have refused
    // the sale.
    EXPECT_EQ(saved(keys::kCoins), 200);
}

TEST_F(StoreTest, TheSecondShelfShowsOnlyOnceLevelTwentyIsFinished) {
    // The value 2 stands between the two plain cases because it is non-zero yet does not count as
    // finished, so the shelf must stay hidden for it.
    for (int level20 : {0, 2, 1}) {
        open(0, level20);
        for (auto& o : shop().second_shelf) EXPECT_EQ(o.active_self(), level20 == 1) << "Level20finished " << level20;
    }
}

// In the game's own store: the locked placeholder of the second shelf shows
// until level 20 is finished, and from then on lies under the shelf's card.
TEST(StoreContent, TheLockedPlaceholderIsCoveredOnceTheSecondShelfOpens) {
    // The padlock's parts are recognised in the draw list by this colour, so changing the lock's
    // colour in the content means changing it here as well.
    const Color lock_white{0xE9 / 255.0f, 0xE4 / 255.0f, 0xFF / 255.0f, 1.0f};
    // Adds up the differences of red, green and blue and ignores alpha. One step of an 8-bit
    // channel is about 0.0039, so two steps in total still match and three, about 0.0118, do not.
    auto near = [](const Color& a, const Color& b) {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.01f;
    };
    for (int level20 : {0, 1}) {
        SCOPED_TRACE(level20);
        // Uses the game's content directory instead of the fixture scenes, since the layout itself
        // is under test.
        Harness h(BANKSHOT_CONTENT_DIR);
        h.prefs().set_int(keys::level_finished(20), level20);
        h.load(game::scenes::kStore);
        h.frames(1);
        engine::DrawList list;
        h.engine().build_draw_list(list);
        const auto& items = list.items;
        // A card (not the padlock's own parts) drawn later, opaque and over the point hides it.
        auto covered = [&](std::size_t i) {
            const Vec2 p = items[i].center;
            // Later items are drawn on top, so the search starts behind item i and never looks at
            // what lies below it.
            for (std::size_t j = i + 1; j < items.size(); ++j) {
                const engine::DrawItem& c = items[j];
                // Text, a see-through fill or a faded item would let the placeholder show through,
                // so none of them counts as cover.
                if (c.kind != engine::DrawItem::Kind::Shape || c.fill.a < 1.0f || c.alpha < 1.0f) continue;
                // The test below is a plain box test, which fits rectangles. Rounded corners are
                // treated as if they were filled.
                if (c.shape != engine::ShapeKind::Rect && c.shape != engine::ShapeKind::RoundedRect) continue;
                if (c.size.x < 1.0f) continue;
                // Positions are centres, so half the size is the reach on each side. Only the
                // centre of the placeholder item is tested: a card 4 wide at x = 10 covers centres
                // between 8 and 12.
                if (std::fabs(p.x - c.center.x) < c.size.x / 2 && std::fabs(p.y - c.center.y) < c.size.y / 2)
                    return true;
            }
            return false;
        };
        int placeholder = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const bool text = items[i].kind == engine::DrawItem::Kind::Text && items[i].text == "Finish level 20 to open";
            // Either colour is enough, because a part may be drawn as an outline without a
            // matching fill.
            const bool lock = items[i].kind == engine::DrawItem::Kind::Shape &&
                              (near(items[i].fill, lock_white) || near(items[i].outline, lock_white));
            if (!text && !lock) continue;
            ++placeholder;
            EXPECT_EQ(covered(i), level20 == 1) << (text ? "the text" : "the padlock") << " at " << items[i].center.x
                                                << ", " << items[i].center.y;
        }
        // Guards the loop above: if the text or colour changed and nothing matched, its checks
        // would all be skipped and the test would pass without testing anything.
        EXPECT_GE(placeholder, 3) << "the text and the padlock's parts";
    }
}

TEST_F(StoreTest, GetCoinsAndHomeLeaveTheStore) {
    open(0);
    // With no coins this purchase is refused and raises the panel, so the way to the get-coins
    // scene is tried from that state.
    h.press("storecontroller.Buybombball");
    h.press("storecontroller.Getcoins");
    EXPECT_EQ(scene_index(h), game::scenes::kGetCoins);

    open(0);
    h.press("storecontroller.gohome");
    EXPECT_EQ(scene_index(h), game::scenes::kStart);
}

}  // namespace
}  // namespace bankshot::testing::screens
