// The level-complete screen: its timing, the rate-us and bonus rules, the
// next-level button, and crediting a level's coins exactly once.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads/AdManager.hpp"
#include "play/Goal.hpp"
#include "results/WinScreen.hpp"
#include "results/LevelCoinCredit.hpp"
#include "screens_fixture.hpp"

namespace bankshot::testing::screens {
namespace {

using game::WinScreen;
namespace keys = game::keys;

// Follows the level-complete screen through its timeline and checks what it saves on the way.
// open_after stores the level number and FeedCloser and then loads the scene, but runs no frame,
// so each test controls the time from the very start. The label, score and bonus offer are settled
// in the first frames, the coins follow shortly after, then two sounds, and the rating dialog may
// take over at about one second. Wallet, level coins and score must be stored before the load,
// since the screen credits them as it starts.
class WinScreenTest : public ::testing::Test {
protected:
    WinScreenTest() : h(content()) {}

    void open_after(int level, int feed_closer) {
        h.prefs().set_int(keys::kLevelNumber, level);
        h.prefs().set_int(keys::kFeedCloser, feed_closer);
        h.load(game::scenes::kWinScreen);
    }
    WinScreen& win() { return *h.behaviour<WinScreen>("WinScreen"); }
    // The cast to int avoids comparing signed with unsigned numbers in the checks.
    int sounds() { return int(h.backend().sounds_played.size()); }

    Harness h;
};

TEST_F(WinScreenTest, PlaysBothSoundsThenOpensTheRatingDialogAfterLevelSix) {
    open_after(6, 0);
    // The checks bracket each moment from both sides: the first sound falls between 0.25 and 0.35
    // s, the second between 0.75 and 0.85 s, and the dialog between 0.95 and 1.05 s.
    h.run_for(0.25);
    EXPECT_EQ(label_text(h, "LevelName"), "Level 6");
    EXPECT_EQ(sounds(), 0);
    h.run_for(0.1);  // 0.35 s
    // An assertion, not an expectation, because the next line indexes the list.
    ASSERT_EQ(sounds(), 1);
    EXPECT_EQ(h.backend().sounds_played[0], "win1");
    h.run_for(0.4);  // 0.75 s
    EXPECT_EQ(sounds(), 1);
    h.run_for(0.1);  // 0.85 s
    ASSERT_EQ(sounds(), 2);
    EXPECT_EQ(h.backend().sounds_played[1], "win2");
    h.run_for(0.1);  // 0.95 s
    EXPECT_EQ(scene_index(h), game::scenes::kWinScreen);
    h.run_for(0.1);  // 1.05 s
    EXPECT_EQ(scene_index(h), game::scenes::kRateUs);
}

// A finished level with FeedCloser before and after the screen's start. The value after is listed
// separately because the start itself may change it, as for level 7, where 0 becomes 1.
struct AfterLevel {
    int level;
    int feed_closer_before;
    bool rating_dialog;
    bool bonus_offer;
    int feed_closer_after;
};

void PrintTo(const AfterLevel& c, std::ostream* os) {
    *os << "level " << c.level << " with FeedCloser " << c.feed_closer_before;
}

class WinScreenRules : public WinScreenTest, public ::testing::WithParamInterface<AfterLevel> {};

TEST_P(WinScreenRules, DecidesTheRatingDialogAndTheBonusOffer) {
    const AfterLevel c = GetParam();
    open_after(c.level, c.feed_closer_before);
    h.frames(2);
    EXPECT_EQ(win().level_label.text(), "Level " + std::to_string(c.level));
    EXPECT_EQ(win().bonus_offer.active_self(), c.bonus_offer);
    // The offer takes the place of the normal panel, so its contents are hidden exactly while the
    // offer is up.
    for (auto& o : win().panel_contents) EXPECT_EQ(o.active_self(), !c.bonus_offer);
    EXPECT_EQ(h.prefs().get_int(keys::kFeedCloser), c.feed_closer_after);

    // Goes past the one-second mark, after which a dialog that has not opened is not coming.
    h.run_for(1.2);
    EXPECT_EQ(scene_index(h), c.rating_dialog ? game::scenes::kRateUs : game::scenes::kWinScreen);
}

// Levels 6, 30 and 42 open the dialog while FeedCloser is 0, and level 6 with 1 does not. Levels
// 10, 30 and 40 offer the bonus, so level 30 does both. Where the dialog is due the screen leaves
// FeedCloser at 0, because the dialog writes the 1 itself. Levels 7 and 10 set it to 1, while 48
// and 0 leave it alone.
INSTANTIATE_TEST_SUITE_P(Levels, WinScreenRules,
                         ::testing::Values(AfterLevel{6, 0, true, false, 0},
                                           AfterLevel{6, 1, false, false, 1},
                                           AfterLevel{7, 0, false, false, 1},
                                           AfterLevel{10, 0, false, true, 1},
                                           AfterLevel{30, 0, true, true, 0},
                                           AfterLevel{40, 1, false, true, 1},
                                           AfterLevel{42, 0, true, false, 0},
                                           AfterLevel{48, 0, false, false, 0},
                                           AfterLevel{0, 0, false, false, 0}));

TEST_F(WinScreenTest, EveryStartAddsTheScreensScore) {
    h.prefs().set_int(keys::kScore, 100);
    // A FeedCloser of 1 keeps the rating dialog out of the way, as in most tests below.
    open_after(7, 1);
    h.frames(1);
    // Each start adds 25, so 100 becomes 125 here and 150 after the second load.
    EXPECT_EQ(h.prefs().get_int(keys::kScore), 125);
    h.load(game::scenes::kWinScreen);
    h.frames(1);
    EXPECT_EQ(h.prefs().get_int(keys::kScore), 150);
}

TEST_F(WinScreenTest, NextLevelLoadsTheFollowingLevelByName) {
    open_after(6, 1);
    h.frames(1);
    h.press("WinScreenController.next_Level");
    EXPECT_EQ(scene_name(h), "Level 7");
}

TEST_F(WinScreenTest, NextLevelAfterTheLastLevelOpensTheLevelSelect) {
    open_after(48, 1);
    h.frames(1);
    h.press("WinScreenController.next_Level");
    EXPECT_EQ(scene_index(h), game::scenes::kLevelSelect);
}

TEST_F(WinScreenTest, NextLevelMissingFromTheBuildOpensTheLevelSelectWithAWarning) {
    open_after(8, 1);  // this build holds no "Level 9"
    h.frames(1);
    // Empties the log, so the warning found below must come from the press.
    h.log_lines();
    h.press("WinScreenController.next_Level");
    EXPECT_EQ(scene_index(h), game::scenes::kLevelSelect);
    // Read once into a variable, because reading empties the log and the search needs both ends of
    // the same list.
    const auto lines = h.log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Level 9 is not in this build; opening the level select"),
              lines.end());
}

TEST_F(WinScreenTest, HomeOpensTheStartScreen) {
    open_after(7, 1);
    h.frames(1);
    h.press("WinScreenController.Home");
    EXPECT_EQ(scene_index(h), game::scenes::kStart);
}

TEST_F(WinScreenTest, DecliningTheBonusClearsTheRequestAndRestoresTheScreen) {
    // Set beforehand so the test can see the bonus request clear it: a reward must not serve both
    // purposes.
    game::AdManager::shared.reward_continues_level = true;
    // Level 20 brings up the bonus offer, which the two presses below depend on.
    open_after(20, 1);
    h.frames(1);
    // No ad manager in this scene: asking for the ad must simply do nothing.
    h.press("WinScreenController.WatchAdtoplayBonus");
    EXPECT_TRUE(game::AdManager::shared.reward_opens_bonus_round);
    EXPECT_FALSE(game::AdManager::shared.reward_continues_level);
    EXPECT_TRUE(win().bonus_offer.active_self()) << "the offer stays up until a reward comes";

    // Declining must withdraw the request too, or a reward arriving later could still open the
    // bonus round.
    h.press("WinScreenController.Cancell");
    EXPECT_FALSE(game::AdManager::shared.reward_opens_bonus_round);
    EXPECT_FALSE(win().bonus_offer.active_self());
    for (auto& o : win().panel_contents) EXPECT_TRUE(o.active_self());
    EXPECT_EQ(scene_index(h), game::scenes::kWinScreen);
}

TEST_F(WinScreenTest, CreditsTheLevelsCoinsAHundredthOfASecondAfterItStarts) {
    h.prefs().set_int(keys::kCoins, 300);
    h.prefs().set_int(keys::kGameCoins, 50);
    open_after(1, 1);
    h.frames(1);
    // The label still holds the scene's own text after one frame, so the credit is a separate,
    // later step and not part of the start.
    EXPECT_EQ(label_text(h, "Wallet"), "wallet") << "not yet credited";
    h.run_for(0.05);
    // The 300 saved coins plus the 50 from the level.
    EXPECT_EQ(label_text(h, "Wallet"), "350");
    EXPECT_EQ(h.prefs().get_int(keys::kCoins), 350);
    // The amount stays readable after it has been credited. It is not reset to 0.
    EXPECT_EQ(game::LevelCoinCredit::shared.owed, 50);
}

TEST_F(WinScreenTest, MissingKeysCreditNothingAndShowZero) {
    open_after(0, 0);
    h.run_for(0.05);
    // Missing keys read as 0, and the label must still be written instead of keeping the scene's
    // text.
    EXPECT_EQ(label_text(h, "Wallet"), "0");
    EXPECT_EQ(h.prefs().get_int(keys::kCoins), 0);
}

// Coming back to the screen through the rating dialog's "later" pays nothing again.
TEST_F(WinScreenTest, ALevelsCoinsArePaidOnceAlsoWhenTheScreenIsReachedAgain) {
    h.prefs().set_int(keys::kCoins, 300);
    h.prefs().set_int(keys::kGameCoins, 100);
    h.prefs().set_int(keys::kScore, 0);
    // Level 12 with FeedCloser at 0 leads through the rating dialog, which gives a natural way
    // back to this screen.
    open_after(12, 0);
    h.run_for(1.1);
    ASSERT_EQ(scene_index(h), game::scenes::kRateUs);
    EXPECT_EQ(h.prefs().get_int(keys::kCoins), 400);

    // Later sets FeedCloser to 1, which is why the second visit stays here past the moment the
    // dialog opened on the first.
    h.press("Rateuss.Later");
    ASSERT_EQ(scene_index(h), game::scenes::kWinScreen);
    h.run_for(1.2);
    EXPECT_EQ(scene_index(h), game::scenes::kWinScreen) << "the dialog comes once per win";
    EXPECT_EQ(label_text(h, "Wallet"), "400");
    EXPECT_EQ(h.prefs().get_int(keys::kCoins), 400);
    // Two visits at 25 each. The score has no once-only rule, unlike the wallet, which stays at
    // 300 plus 100.
    EXPECT_EQ(h.prefs().get_int(keys::kScore), 50) << "the score still grows on each visit";

    // A level's back button loads the screen again as well.
    h.load(game::scenes::kWinScreen);
    // Long enough for the delayed credit to have run, so an unchanged wallet means that it paid
    // nothing.
    h.run_for(0.1);
    EXPECT_EQ(h.prefs().get_int(keys::kCoins), 400);
}

}  // namespace
}  // namespace bankshot::testing::screens
