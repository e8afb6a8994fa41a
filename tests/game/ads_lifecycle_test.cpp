// One ad manager at a time, across scenes, and what a replaced one leaves behind.
#include <gtest/gtest.h>

#include "ads_support.hpp"
#include "results/WinScreen.hpp"
#include "platform/build_settings.hpp"

namespace bankshot::testing::ads {
namespace {

using engine::SimulatedAds;
using game::AdManager;

TEST(AdLifecycle, ASecondManagerInTheSameSceneRemovesItself) {
    Harness h(kContent);
    h.load(kTwoManagers);
    h.frames(1);
    AdManager* m = AdManager::current();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->secondary_game_id, "7000007");
    // Only the behaviour is removed from the spare; the object that carried it can still be found
    // in the scene.
    EXPECT_EQ(h.find("AdManager").get<AdManager>().get(), m);
    EXPECT_FALSE(h.find("SpareAdManager").get<AdManager>()) << "the spare took its behaviour off";

    // Runs past the delayed start of the secondary network; without this wait the missing id in
    // the log would prove nothing.
    h.run_for(kSettle);
    bool initialised_for_spare = false;
    for (auto& line : h.log_lines()) initialised_for_spare |= line.find("8000008") != std::string::npos;
    EXPECT_FALSE(initialised_for_spare) << "the spare never started";
}

TEST(AdLifecycle, AManagerOutlivesItsSceneUntilTheNextOneRegisters) {
    Harness h(kContent);
    h.load(kStart);
    h.run_for(kSettle);
    AdManager* first = AdManager::current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->secondary_game_id, build_settings::kSecondaryGameId);

    h.load(kBonus);  // no manager here
    h.frames(1);
    // The bonus scene registers no manager, so the pointer stays usable although the manager no
    // longer exists in a scene.
    ASSERT_EQ(AdManager::current(), first);
    EXPECT_FALSE(first->exists());
    first->show_interstitial_either_network();
    EXPECT_EQ(h.engine().ads().overlay().network, "primary") << "its loaded interstitial is still usable";
    end_ad(h, &SimulatedAds::close);

    h.load(kTwoManagers);
    h.frames(1);
    AdManager* second = AdManager::current();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->exists());
}

// Every manager that starts subscribes to the one shared rewarded video; a
// replaced manager must take its handlers with it.
TEST(AdLifecycle, ARewardIsPaidOnceHoweverManyManagersHaveStarted) {
    Harness h(kContent);
    // Loading the start scene twice makes three managers in turn, and the wait lets each one
    // subscribe before it is replaced.
    for (int scene : {kStart, kTwoManagers, kStart}) {
        h.load(scene);
        h.run_for(kSettle);
    }
    auto startup = game_lines(h);
    EXPECT_EQ(count(startup, "Rewarded ad loaded"), 3) << "one per manager start, each seen once";

    auto& video = h.engine().ads().primary().rewarded_video();
    // Handlers left behind by the two replaced managers would make this 3, and the reward line
    // below would then be written three times.
    EXPECT_EQ(video.rewarded.size(), 1u);
    EXPECT_EQ(video.closed.size(), 1u);
    EXPECT_EQ(h.engine().ads().secondary().finished.size(), 1u);

    // This flag is shared by all managers rather than held by one, and it is why finishing the ad
    // leads to the bonus scene checked at the end.
    game::AdManager::shared.reward_opens_bonus_round = true;
    AdManager::current()->show_rewarded();
    end_ad(h, &SimulatedAds::finish);
    const auto lines = game_lines(h);
    EXPECT_EQ(count(lines, kRewardLine), 1);
    EXPECT_EQ(count(lines, kClosedLine), 1);
    EXPECT_EQ(h.engine().scenes().current().index, kBonus);
}

}  // namespace
}  // namespace bankshot::testing::ads
