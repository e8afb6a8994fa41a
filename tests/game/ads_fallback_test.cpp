// Which network an ad request reaches, and what is written when none can serve it.
#include <gtest/gtest.h>

#include "ads_support.hpp"
#include "platform/build_settings.hpp"

namespace bankshot::testing::ads {
namespace {

using game::AdManager;
using engine::SimulatedAds;

TEST(AdFallback, WithNoFillAnywhereOnlyTheLogLinesAreWritten) {
    // The first argument is the primary network's fill, the second the secondary's.
    Harness h(kContent, fill(false, false));
    h.load(kStart);
    h.run_for(kSettle);
    // Reading the lines also uses them up, so each later comparison sees only what was written
    // since the one before.
    auto startup = game_lines(h);
    EXPECT_EQ(count(startup, "HandleRewardedAdFailedToLoad event received with message: No fill"), 1);
    EXPECT_FALSE(AdManager::shared.rewarded_loaded);

    AdManager* m = AdManager::current();
    ASSERT_NE(m, nullptr);
    // Kept to compare identity later: a different handle means a new request was made, whatever
    // its outcome.
    const auto first = m->interstitial();
    m->show_interstitial_either_network();
    EXPECT_EQ(game_lines(h), std::vector<std::string>{kNoInterstitial});
    EXPECT_NE(m->interstitial(), first) << "a fresh primary interstitial is requested";
    EXPECT_FALSE(h.engine().ads().showing());

    m->show_rewarded();
    // One call writes both lines, in this order, before any time passes; the answer to the new
    // request comes only after the wait below.
    EXPECT_EQ(game_lines(h), (std::vector<std::string>{kNoRewarded, "full screen not loaded"}));
    EXPECT_FALSE(h.engine().ads().showing());
    h.run_for(1.1);
    EXPECT_EQ(count(game_lines(h), "HandleRewardedAdFailedToLoad event received with message: No fill"), 1)
        << "the rewarded video was requested again";
}

TEST(AdFallback, ALoadedPrimaryInterstitialIsShownAndNothingElseHappens) {
    Harness h(kContent);
    h.load(kStart);
    h.run_for(kSettle);
    // The result is dropped on purpose: it clears the startup lines so that the exact comparisons
    // below start from an empty log.
    h.log_lines();
    AdManager* m = AdManager::current();
    ASSERT_NE(m, nullptr);

    const auto start_ad = m->interstitial();
    m->show_interstitial_either_network();
    const auto o = h.engine().ads().overlay();
    EXPECT_TRUE(o.showing);
    EXPECT_EQ(o.network, "primary");
    EXPECT_EQ(o.format, "interstitial");
    EXPECT_EQ(m->interstitial(), start_ad) << "no new interstitial while one was loaded";
    EXPECT_TRUE(game_lines(h).empty());

    // Only the interstitial made at start replaces itself when closed.
    end_ad(h, &SimulatedAds::close);
    EXPECT_EQ(game_lines(h), std::vector<std::string>{kClosedLine});
    // This replacement was made by the close of the first ad and is the one shown next, after a
    // wait that gives it time to load.
    const auto second = m->interstitial();
    EXPECT_NE(second, start_ad);

    h.run_for(1.1);
    m->show_interstitial_either_network();
    EXPECT_EQ(h.engine().ads().overlay().network, "primary");
    end_ad(h, &SimulatedAds::close);
    // The second ad closes without the closed line and without a successor, so the manager still
    // holds it, already used, when the third call comes.
    EXPECT_EQ(count(game_lines(h), kClosedLine), 0);
    EXPECT_EQ(m->interstitial(), second);

    // The shown one no longer reports loaded: the secondary network serves,
    // and a new primary interstitial is asked for the call after.
    m->show_interstitial_either_network();
    EXPECT_EQ(h.engine().ads().overlay().network, "secondary");
    EXPECT_NE(m->interstitial(), second);
}

TEST(AdFallback, WithoutPrimaryFillTheSecondaryNetworkServesBothKinds) {
    Harness h(kContent, fill(false, true));
    h.load(kStart);
    h.run_for(kSettle);
    h.log_lines();
    AdManager* m = AdManager::current();
    ASSERT_NE(m, nullptr);

    m->show_interstitial_either_network();
    auto o = h.engine().ads().overlay();
    EXPECT_EQ(o.network, "secondary");
    EXPECT_EQ(o.format, "interstitial");
    EXPECT_EQ(count(game_lines(h), kNoInterstitial), 0);
    // Ends the interstitial first, so the overlay read after the next call can only describe the
    // rewarded ad.
    end_ad(h, &SimulatedAds::finish);

    m->show_rewarded();
    o = h.engine().ads().overlay();
    EXPECT_EQ(o.network, "secondary");
    EXPECT_EQ(o.format, "rewarded");
    // The line appears even though the secondary network did show an ad, so on its own it does not
    // mean that nothing was served.
    EXPECT_EQ(game_lines(h), std::vector<std::string>{"full screen not loaded"});
}

TEST(AdFallback, ShowFullScreenAdNeverFallsBackNorReloads) {
    Harness h(kContent, fill(false, true));
    h.load(kStart);
    h.run_for(kSettle);
    h.log_lines();
    AdManager* m = AdManager::current();
    ASSERT_NE(m, nullptr);
    const auto before = m->interstitial();
    // Both methods have the same signature, so one loop can call them through a member pointer.
    // Neither opens an ad, so the second pass starts from the same state as the first.
    for (auto op : {&AdManager::show_interstitial, &AdManager::show_interstitial_video}) {
        (m->*op)();
        EXPECT_EQ(game_lines(h), std::vector<std::string>{"full screen not loaded"});
        EXPECT_FALSE(h.engine().ads().showing());
        // The same handle as before shows that no new interstitial was requested, unlike the
        // either-network call, which replaces one that is not loaded.
        EXPECT_EQ(m->interstitial(), before);
    }
}

TEST(AdFallback, TheSecondaryNetworkStartsOneScaledSecondAfterTheManager) {
    Harness h(kContent);
    h.load(kStart);
    // With the scale at zero, three seconds of running add nothing to a scaled wait; a wait on
    // real time would have ended after one.
    h.world().time().set_time_scale(0.0f);
    h.run_for(3.0);
    EXPECT_FALSE(h.engine().ads().secondary().is_ready()) << "the wait counts scaled time";
    h.world().time().set_time_scale(1.0f);
    h.run_for(kSettle);
    EXPECT_TRUE(h.engine().ads().secondary().is_ready());
    // The rewarded placement is asked for by name, since it is a separate question from the
    // default one above.
    EXPECT_TRUE(h.engine().ads().secondary().is_ready("rewardedVideo"));
}

// Two requests make two views; the earlier one is neither hidden nor
// destroyed, so hiding the newer one, the only one the manager still holds,
// leaves the earlier one on screen.
TEST(AdBanner, ANewBannerIsANewViewAndTheOldOneStaysUp) {
    Harness h(kContent);
    h.load(kStart);
    AdManager* m = AdManager::current();
    ASSERT_NE(m, nullptr);

    m->request_banner();
    // Gives the banner time to load; it is not expected to be visible straight after the request.
    h.run_for(1.1);
    const auto first = m->banner();
    // Checks the handle before using it, and stops the test if there is no visible first banner,
    // as everything below compares against it.
    ASSERT_TRUE(first && first->visible());

    m->request_banner();
    EXPECT_NE(m->banner(), first);
    EXPECT_TRUE(first->visible());
    h.run_for(1.1);
    // Both views are up at this point, which is what lets the hide below tell them apart.
    EXPECT_TRUE(m->banner()->visible());

    m->hide_banner();
    EXPECT_FALSE(m->banner()->visible());
    EXPECT_TRUE(first->visible());
    EXPECT_TRUE(h.engine().ads().overlay().banner_visible) << "the older view was never hidden";
}

}  // namespace
}  // namespace bankshot::testing::ads
