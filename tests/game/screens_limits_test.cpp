// Saved counts at the ends of the 32-bit range (a tampered or extreme store):
// every credit stops at the limit instead of overflowing. The sanitizer build
// turns an overflow here into a failure of its own.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "results/BonusRoundController.hpp"
#include "results/WinScreen.hpp"
#include "screens_fixture.hpp"

namespace bankshot::testing::screens {
namespace {

namespace keys = game::keys;
namespace scenes = game::scenes;

// Puts wallet, score, stock and bonus counts close to an end of the int range and expects the next
// change to stop exactly at that end. Each table row is run the same way: store the values, load
// the scene, let it run for a tenth of a second, perform the optional action, then read one
// number. Rows without an action test what the scene does by itself after loading. These two
// limits are both the starting points and the expected results.
constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

using Act = std::function<void(Harness&)>;
using Read = std::function<int(Harness&)>;

// Builds a reader that fetches the key when it is called, from whichever harness it is given. The
// lambda keeps the pointer and not the characters, so the key must outlive the case.
Read saved(const char* key) {
    return [key](Harness& h) { return h.prefs().get_int(key); };
}
game::WinScreen& win(Harness& h) { return *h.behaviour<game::WinScreen>("WinScreen"); }
game::BonusRoundController& round(Harness& h) { return *h.behaviour<game::BonusRoundController>("Controller"); }

// A row of the table. An empty act means the scene's own start is the action, and read runs last,
// after everything that may change the number.
struct LimitCase {
    const char* name;
    std::vector<std::pair<const char*, int>> saved;  // written before the scene loads
    int scene;
    Act act;  // after the scene has run a little
    Read read;
    int want;
};

TEST(SavedCountsAtTheLimit, CreditsSaturateInsteadOfOverflowing) {
    // Starting values lie nearer to the limit than the amount applied. In the first row kMax - 5
    // plus 100 would pass the top by 95, and in the second kMin + 5 minus 100 would pass the
    // bottom by 95.
    const LimitCase cases[] = {
        {"wallet credit", {{keys::kCoins, kMax - 5}, {keys::kGameCoins, 100}}, scenes::kWinScreen, nullptr,
         saved(keys::kCoins), kMax},
        {"wallet debit", {{keys::kCoins, kMin + 5}, {keys::kGameCoins, -100}}, scenes::kWinScreen, nullptr,
         saved(keys::kCoins), kMin},
        {"score", {{keys::kScore, kMax - 1}}, scenes::kWinScreen, nullptr, saved(keys::kScore), kMax},
        {"next level after the last number", {{keys::kLevelNumber, kMax}}, scenes::kWinScreen,
         [](Harness& h) { win(h).next_level(); }, [](Harness& h) { return win(h).next_level_number; }, kMax},
        {"bomb ball bought with a full stock", {{keys::kCoins, 500}, {keys::kBombs, kMax}}, scenes::kStore,
         [](Harness& h) { h.press("storecontroller.Buybombball"); }, saved(keys::kBombs), kMax},
        {"invisible ball bought with a full stock", {{keys::kCoins, 1000}, {keys::kInvisibleBalls, kMax}},
         scenes::kStore, [](Harness& h) { h.press("storecontroller.BuyInvisball"); }, saved(keys::kInvisibleBalls),
         kMax},
        {"bonus pay-out", {{keys::kCoins, kMax - 3}}, scenes::kBonusRound,
         [](Harness& h) {
             // Written once the scene is running, so nothing done at its start can change the
             // amount before it is paid. A wallet of kMax - 3 plus 10 would go 7 too far.
             h.prefs().set_int(keys::kBonusCoins, 10);
             round(h).collect_bonus();
         },
         saved(keys::kCoins), kMax},
        {"caught bonus coin", {}, scenes::kBonusRound,
         [](Harness& h) {
             h.prefs().set_int(keys::kBonusCoins, kMax - 3);
             // The coin appears at the player's own position, so catching it needs no input. The
             // run that follows leaves time for the catch to be credited.
             h.world().spawn(round(h).coin_template, h.find("Player").position());
             h.run_for(1.5);
         },
         saved(keys::kBonusCoins), kMax},
        {"bonus counter near the top", {}, scenes::kBonusRound,
         [](Harness& h) {
             h.prefs().set_int(keys::kBonusCoins, kMax);
             // The shown counter starts 5 below the stored count and must land on it within two
             // frames, without stepping past the int range on the way.
             round(h).coins_shown = kMax - 5;
             h.frames(2);
         },
         [](Harness& h) { return round(h).coins_shown; }, kMax},
        {"get-coins pay-out", {{keys::kCoins, kMax - 10}}, scenes::kGetCoins, nullptr, saved(keys::kCoins), kMax},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A harness for each row keeps one row's extreme values out of the next.
        Harness h(content());
        // Stored before the load, because the scenes work from these values when they start.
        for (const auto& [key, value] : c.saved) h.prefs().set_int(key, value);
        h.load(c.scene);
        // Some credits are delayed a little after the scene starts, so this short run lets them
        // finish before the action and the read.
        h.run_for(0.1);
        if (c.act) c.act(h);
        EXPECT_EQ(c.read(h), c.want);
    }
}

}  // namespace
}  // namespace bankshot::testing::screens
