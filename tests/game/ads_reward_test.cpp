// Where a paid-out rewarded video leads: the bonus round, a continue of the
// level, or nowhere; through either network.
#include <gtest/gtest.h>

#include "ads_support.hpp"
#include "play/Goal.hpp"
#include "play/Laser.hpp"
#include "play/Floor.hpp"
#include "results/WinScreen.hpp"

namespace bankshot::testing::ads {
namespace {

using engine::SimulatedAds;
using game::AdManager;
using game::Goal;
using game::Laser;
using game::WinScreen;

// The ground's continue is seen through the laser restart it asks for.
bool continued() { return Laser::shared.restart_all; }

// Brings the level to a known state for one video. The flags are set only after the load and the
// settling time, so nothing the scene does at start-up can change them. Reading the log throws
// away the start-up lines, and lowering restart_all makes continued() answer for this video alone.
void start_level(Harness& h, bool bonus, bool playing) {
    h.load(kLevel);
    h.run_for(kSettle);
    h.log_lines();
    AdManager::shared.reward_opens_bonus_round = bonus;
    AdManager::shared.reward_continues_level = playing;
    Laser::shared.restart_all = false;
}

// Each row sets the two request flags, lets one video finish and checks where the game ends up.
// With both flags raised the result is scene 55 and no laser restart: one reward takes one route,
// not both.
TEST(AdReward, APaidOutVideoIsRoutedByTheBonusAndPlayingFlags) {
    struct Case {
        bool bonus, playing;
        int scene;
        bool continues;
    };
    const Case cases[] = {
        {true, false, kBonus, false},
        {true, true, kBonus, false},  // the bonus request is tested first
        {false, true, kLevel, true},
        {false, false, kLevel, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "bonus " << c.bonus << " playing " << c.playing);
        Harness h(kContent);
        start_level(h, c.bonus, c.playing);
        // Without a loaded video the primary could not show one, and the checks below would be
        // about something else.
        ASSERT_TRUE(AdManager::shared.rewarded_loaded);

        AdManager::current()->show_rewarded();
        const auto o = h.engine().ads().overlay();
        ASSERT_EQ(o.network, "primary");
        ASSERT_EQ(o.format, "rewarded");
        end_ad(h, &SimulatedAds::finish);

        // Reading the lines also uses them up, so the count after the 1.1 seconds below sees only
        // what was logged later.
        const auto lines = game_lines(h);
        EXPECT_EQ(count(lines, kRewardLine), 1);
        EXPECT_EQ(count(lines, kClosedLine), 1);
        EXPECT_EQ(h.engine().scenes().current().index, c.scene);
        EXPECT_EQ(continued(), c.continues);
        // Only the two bonus rows raise this flag, so they are the ones that prove the reward
        // lowers it; in the others it was down from the start.
        EXPECT_FALSE(AdManager::shared.reward_opens_bonus_round) << "a bonus request is used up by its reward";

        // The reward and the close each ask for the next video.
        h.run_for(1.1);
        EXPECT_EQ(count(game_lines(h), "Rewarded ad loaded"), 2);
    }
}

// Two rewards in one run: the first leaves the level for the bonus round, then the level is loaded
// afresh and the flags are swapped. A bonus request left over from the first reward must not win
// over the continue.
TEST(AdReward, AfterABonusRoundAVideoFromALevelContinuesTheLevel) {
    Harness h(kContent);
    start_level(h, true, false);
    AdManager::current()->show_rewarded();
    end_ad(h, &SimulatedAds::finish);
    ASSERT_EQ(h.engine().scenes().current().index, kBonus);

    start_level(h, false, true);  // Goal would raise playinggame here
    AdManager::current()->show_rewarded();
    end_ad(h, &SimulatedAds::finish);
    EXPECT_EQ(h.engine().scenes().current().index, kLevel);
    EXPECT_TRUE(continued());
}

// Both requests are raised, so a reward paid by mistake would show as a change of scene or a laser
// restart.
TEST(AdReward, AVideoClosedEarlyPaysNothingAndLoadsTheNextOne) {
    Harness h(kContent);
    start_level(h, true, true);
    AdManager::current()->show_rewarded();
    end_ad(h, &SimulatedAds::close);
    // Compares the whole list, so a reward line or any other game message next to the closing one
    // fails the test.
    EXPECT_EQ(game_lines(h), std::vector<std::string>{kClosedLine});
    EXPECT_EQ(h.engine().scenes().current().index, kLevel);
    EXPECT_FALSE(continued());
    EXPECT_TRUE(AdManager::shared.reward_opens_bonus_round) << "still waiting for its reward";

    h.run_for(1.1);
    // One load here against two after a paid-out video, since only the close asks for the next
    // one.
    EXPECT_EQ(count(game_lines(h), "Rewarded ad loaded"), 1);
    EXPECT_TRUE(AdManager::shared.rewarded_loaded);
}

// The continue branch is reached with no level to continue. The reward must still be logged, and
// the start screen must stay.
TEST(AdReward, PlayingWithNoGroundOnlyLogs) {
    Harness h(kContent);
    h.load(kStart);
    h.run_for(kSettle);
    h.log_lines();
    AdManager::shared.reward_continues_level = true;
    // Cleared after the scene has settled, so that start-up cannot fill it in again before the
    // reward arrives.
    AdManager::shared.continue_level = nullptr;
    AdManager::current()->show_rewarded();
    end_ad(h, &SimulatedAds::finish);
    EXPECT_EQ(count(game_lines(h), kRewardLine), 1);
    EXPECT_EQ(h.engine().scenes().current().index, kStart);
}

// Rewarded videos shown through the fallback pay like the primary's; the
// fallback's interstitial never does.
TEST(AdReward, TheSecondaryRewardedPlacementPaysItsReward) {
    struct Case {
        const char* name;
        bool bonus, playing;
        // A pointer to the engine call that ends the ad, so that one loop covers finishing,
        // skipping and failing.
        bool (SimulatedAds::*end)(std::string*);
        int scene;
        bool continues;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"bonus", true, false, &SimulatedAds::finish, kBonus, false, {}},
        {"continue", false, true, &SimulatedAds::finish, kLevel, true, {}},
        {"skipped", false, true, &SimulatedAds::skip, kLevel, false, {"Wexo Skipped"}},
        {"failed", false, true, &SimulatedAds::fail, kLevel, false, {"The ad did not finish due to an error."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The primary has nothing to show, which forces show_rewarded over to the secondary; the
        // overlay checks below confirm it.
        Harness h(kContent, fill(false, true));
        start_level(h, c.bonus, c.playing);
        AdManager::current()->show_rewarded();
        ASSERT_EQ(h.engine().ads().overlay().network, "secondary");
        ASSERT_EQ(h.engine().ads().overlay().format, "rewarded");
        // Drops whatever showing the ad logged, leaving only the messages of its end. For a
        // finished video that list is empty: this route pays without the primary's reward line.
        h.log_lines();
        end_ad(h, c.end);

        EXPECT_EQ(game_lines(h), c.lines);
        EXPECT_EQ(h.engine().scenes().current().index, c.scene);
        EXPECT_EQ(continued(), c.continues);
        if (c.bonus) {
            EXPECT_FALSE(AdManager::shared.reward_opens_bonus_round);
        }
    }
}

// Both requests stand ready, so a finished interstitial taken for a rewarded video would open the
// bonus round and lower its flag.
TEST(AdReward, AFinishedSecondaryInterstitialIsNoReward) {
    Harness h(kContent, fill(false, true));
    start_level(h, true, true);
    AdManager::current()->show_interstitial_either_network();
    ASSERT_EQ(h.engine().ads().overlay().format, "interstitial");
    ASSERT_EQ(h.engine().ads().overlay().network, "secondary");
    end_ad(h, &SimulatedAds::finish);
    // One frame more than end_ad already runs, to give a late reward time to show.
    h.frames(1);
    EXPECT_EQ(h.engine().scenes().current().index, kLevel);
    EXPECT_FALSE(continued());
    EXPECT_TRUE(AdManager::shared.reward_opens_bonus_round);
}

TEST(AdReward, TheFailedWarningIsAWarning) {
    Harness h(kContent, fill(false, true));
    start_level(h, false, false);
    AdManager::current()->show_rewarded();
    end_ad(h, &SimulatedAds::fail);
    // Reads the engine's log entries directly, because game_lines keeps only the text and loses
    // the warning mark.
    const auto& all = h.engine().log().unread();
    auto it = std::find_if(all.begin(), all.end(),
                           [](const engine::LogLine& l) { return l.text == "The ad did not finish due to an error."; });
    ASSERT_NE(it, all.end());
    EXPECT_TRUE(it->warning);
}

}  // namespace
}  // namespace bankshot::testing::ads
