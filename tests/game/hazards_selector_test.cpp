// The special-ball selector and the bomb-ball introduction.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "play/SpecialBallSelector.hpp"
#include "play/BombBallIntro.hpp"
#include "play/Goal.hpp"
#include "state/keys.hpp"
#include "platform/drawing.hpp"
#include "platform/ui.hpp"
#include "support/harness.hpp"

namespace bankshot::game {
namespace {

using bankshot::testing::Harness;

constexpr int kSelectorScene = 5;
constexpr int kIntroScene = 6;

std::filesystem::path content() { return std::filesystem::path(BANKSHOT_TEST_DATA_DIR) / "hazards"; }

// Holds either which launchers are active or which selection flags are raised, so the two can be
// checked against the same expected values. The stream operator below makes failures and case
// traces readable.
struct Shown {
    bool ball, bomb, invisible;
    friend bool operator==(const Shown&, const Shown&) = default;
};

std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{ball " << s.ball << ", bomb " << s.bomb << ", invisible " << s.invisible << "}";
}

class SelectorTest : public ::testing::Test {
protected:
    Harness h{content()};
    SpecialBallSelector* sel = nullptr;

    // Enters a level scene as the goal would announce it, with these stocks.
    void enter(int level, int bombs, int invisible, double settle = 0.2) {
        // The stocks and the level must be in place before the load, because the selector works
        // from them once the scene starts. The default settling time of 0.2 seconds outlasts the
        // tenth of a second it waits before reading the level.
        h.prefs().set_int(keys::kBombs, bombs);
        h.prefs().set_int(keys::kInvisibleBalls, invisible);
        Goal::shared.current_level = level;
        h.load(kSelectorScene);
        h.run_for(settle);
        // Looked up again on every entry, since each load brings a new selector and the earlier
        // pointer no longer belongs to the scene.
        sel = h.behaviour<SpecialBallSelector>("Selector");
        ASSERT_NE(sel, nullptr);
    }
    int bombs() { return h.prefs().get_int(keys::kBombs); }
    int invisibles() { return h.prefs().get_int(keys::kInvisibleBalls); }
    Shown shown() const {
        return {sel->plain_launcher.active_self(), sel->bomb_launcher.active_self(), sel->invisible_launcher.active_self()};
    }
    // Reads the shared selection, which outlives a scene load, whereas shown() reads the launchers
    // of the scene now loaded.
    static Shown flags() {
        return {SpecialBallSelector::shared.plain_ball_shown, SpecialBallSelector::shared.bomb_ball_chosen, SpecialBallSelector::shared.invisible_ball_chosen};
    }
};

struct GiftCase {
    int level;
    int bombs_before, invisible_before;
    int bombs_after, invisible_after;
};

// Level 12 raises an empty bomb stock to 1 and level 20 does the same for invisible balls. A stock
// of 1 stays 1 and a stock of 5 stays 5, so the gift is neither added to nor written over what is
// there. Levels 11 and 21 show that other levels give nothing.
TEST_F(SelectorTest, LevelGiftsTopUpAnEmptyStockAndNeverTakeBoughtBallsAway) {
    const GiftCase cases[] = {
        {12, 0, 0, 1, 0},
        {12, 1, 0, 1, 0},
        {12, 5, 2, 5, 2},  // bought balls stay
        {20, 0, 0, 0, 1},
        {20, 3, 4, 3, 4},
        {11, 0, 0, 0, 0},
        {21, 0, 0, 0, 0},
    };
    for (const GiftCase& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " with " + std::to_string(c.bombs_before) + " bombs, " +
                     std::to_string(c.invisible_before) + " invisible");
        enter(c.level, c.bombs_before, c.invisible_before);
        EXPECT_EQ(bombs(), c.bombs_after);
        EXPECT_EQ(invisibles(), c.invisible_after);
    }
}

TEST_F(SelectorTest, ReplayingLevelTwelveGivesAnotherBombOnlyOnceTheStockIsEmpty) {
    enter(12, 0, 0);
    ASSERT_EQ(bombs(), 1);
    h.press("Ballcontroller.bomb");
    ASSERT_EQ(bombs(), 0);
    // Passes the current stock back in, so the new bomb can only come from the level's gift.
    enter(12, bombs(), 0);
    EXPECT_EQ(bombs(), 1);
}

TEST_F(SelectorTest, TheLevelIsReadATenthOfASecondAfterStart) {
    // Stops at 0.05 seconds, before the level is read. The further 0.1 seconds below bring the
    // time to 0.15, just past it.
    enter(20, 0, 0, 0.05);
    EXPECT_EQ(invisibles(), 0);
    Label count = sel->invisibles_label;
    EXPECT_EQ(count.text(), "-") << "invisible-ball count touched before the level is known";
    // Discards earlier lines, so the level message found below must have been logged after the
    // wait.
    h.log_lines();
    h.run_for(0.1);
    EXPECT_EQ(invisibles(), 1);
    EXPECT_EQ(count.text(), "1");
    const auto lines = h.log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "level 20"), lines.end());
}

struct ControlsCase {
    int level, bombs, invisible;
    bool bomb_pressable, invisible_pressable;
    const char* bomb_text;
    const char* invisible_text;
};

// At level 19 three invisible balls are in stock, yet the label still reads "-"; at level 5 the
// button stays pressable with none. From level 20 on both follow the stock, as the rows for level
// 25 show.
TEST_F(SelectorTest, ButtonsArePressableOnlyWithBallsInStockAndInvisibleControlsWaitForLevelTwenty) {
    // Below level 20 the invisible-ball button and count keep what the scene gives them.
    const ControlsCase cases[] = {
        {5, 0, 0, false, true, "0", "-"},
        {5, 2, 0, true, true, "2", "-"},
        {19, 1, 3, true, true, "1", "-"},
        {25, 0, 0, false, false, "0", "0"},
        {25, 3, 2, true, true, "3", "2"},
    };
    for (const ControlsCase& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        enter(c.level, c.bombs, c.invisible);
        EXPECT_EQ(sel->bomb_button.interactable(), c.bomb_pressable);
        EXPECT_EQ(sel->invisible_button.interactable(), c.invisible_pressable);
        EXPECT_EQ(sel->bombs_label.text(), c.bomb_text);
        EXPECT_EQ(sel->invisibles_label.text(), c.invisible_text);
    }
}

// The invisible ball wins over the bomb, and the bomb over the plain ball: with plain and bomb
// both raised only the bomb launcher shows. With no flag raised the scene's own state stays, where
// both the plain and the bomb launcher are active.
TEST_F(SelectorTest, LaterFlagsOverrideEarlierOnesAndNoFlagKeepsTheScene) {
    struct Case {
        Shown flags, expected;
    };
    const Case cases[] = {
        {{false, false, false}, {true, true, false}},  // as the scene has them
        {{true, false, false}, {true, false, false}},
        {{false, true, false}, {false, true, false}},
        {{false, false, true}, {false, false, true}},
        {{true, true, false}, {false, true, false}},
        {{true, false, true}, {false, false, true}},
        {{true, true, true}, {false, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.flags));
        // Set before entering, so that the selector finds them at its start. The stocks are empty
        // on purpose: showing a selection that is already made needs no ball.
        SpecialBallSelector::shared.plain_ball_shown = c.flags.ball;
        SpecialBallSelector::shared.bomb_ball_chosen = c.flags.bomb;
        SpecialBallSelector::shared.invisible_ball_chosen = c.flags.invisible;
        enter(5, 0, 0);
        EXPECT_EQ(shown(), c.expected);
    }
}

// Follows the stocks through three choices: bombs go from 2 to 1, invisible balls from 1 to 0,
// then bombs from 1 to 0. Going back to the bomb costs another one because the invisible ball was
// selected in between.
TEST_F(SelectorTest, SelectingSpendsOneBallAndShowsItsLauncher) {
    enter(25, 2, 1);
    h.press("Ballcontroller.bomb");
    EXPECT_EQ(bombs(), 1);
    EXPECT_EQ(flags(), (Shown{false, true, false}));
    EXPECT_EQ(shown(), (Shown{false, true, false}));
    EXPECT_EQ(sel->bombs_label.text(), "1");

    h.press("Ballcontroller.invisbleball");
    EXPECT_EQ(invisibles(), 0);
    EXPECT_EQ(bombs(), 1) << "switching balls gives nothing back";
    EXPECT_EQ(flags(), (Shown{false, false, true}));
    EXPECT_EQ(shown(), (Shown{false, false, true}));
    EXPECT_FALSE(sel->invisible_button.interactable());

    h.press("Ballcontroller.bomb");
    EXPECT_EQ(bombs(), 0);
    EXPECT_EQ(flags(), (Shown{false, true, false}));
    EXPECT_FALSE(sel->bomb_button.interactable());
}

// Two presses in a row take each stock from 3 to 2, not to 1, because the second finds its ball
// already selected.
TEST_F(SelectorTest, SelectingTheSelectedBallAgainSpendsNothing) {
    enter(25, 3, 3);
    h.press("Ballcontroller.bomb");
    h.press("Ballcontroller.bomb");
    EXPECT_EQ(bombs(), 2);
    EXPECT_EQ(flags(), (Shown{false, true, false}));

    h.press("Ballcontroller.invisbleball");
    h.press("Ballcontroller.invisbleball");
    EXPECT_EQ(invisibles(), 2);
    EXPECT_EQ(flags(), (Shown{false, false, true}));
}

TEST_F(SelectorTest, WithNoBallsInStockSelectingChangesNothing) {
    // Raised before entering so that only the plain launcher shows, which makes any unwanted
    // switch visible.
    SpecialBallSelector::shared.plain_ball_shown = true;
    enter(25, 0, 0);
    // Calls the methods directly, since with empty stocks both buttons are not pressable at this
    // level. The methods must refuse on their own.
    sel->choose_bomb();
    sel->choose_invisible();
    h.frames(1);
    EXPECT_EQ(bombs(), 0);
    EXPECT_EQ(invisibles(), 0);
    EXPECT_EQ(flags(), (Shown{true, false, false}));
    EXPECT_EQ(shown(), (Shown{true, false, false}));
}

// The only bomb is spent in level 25, and level 26 starts with none but still shows the bomb
// launcher. The choice lives in the shared flags, and entering a level charges nothing for it.
TEST_F(SelectorTest, ASelectionCarriesIntoTheNextLevelAlreadyPaidFor) {
    enter(25, 1, 0);
    h.press("Ballcontroller.bomb");
    enter(26, bombs(), 0);
    EXPECT_EQ(bombs(), 0);
    EXPECT_EQ(shown(), (Shown{false, true, false}));
}

TEST(BombBallIntroTest, CoversTheLevelUntilPlayAndRestoresItHalfASecondLater) {
    Harness h{content()};
    h.load(kIntroScene);
    h.frames(1);
    BombBallIntro* intro = h.behaviour<BombBallIntro>("Intro");
    ASSERT_NE(intro, nullptr);
    // The checks below index both entries, so the test must stop here if the fixture holds fewer.
    ASSERT_EQ(intro->covered.size(), 2u);
    Object panel = intro->intro_panel;
    Sprite goal = h.find("Goal").sprite();

    // True only while all three are hidden. The goal is hidden through its sprite, the other two
    // by being inactive. The end of the test checks each one separately, because a false result
    // here would need just one of them back.
    auto covered = [&] {
        return !goal.enabled() && !intro->covered[0].active_self() &&
               !intro->covered[1].active_self();
    };
    EXPECT_TRUE(panel.active_self());
    EXPECT_TRUE(covered());

    h.press("BombBallIntro.play");
    EXPECT_FALSE(panel.active_self());
    EXPECT_TRUE(covered()) << "restored at once";
    // The two waits, 0.4 and then 0.15 seconds, fall on either side of the half second.
    h.run_for(0.4);
    EXPECT_TRUE(covered()) << "restored before half a second";
    h.run_for(0.15);
    EXPECT_TRUE(goal.enabled());
    EXPECT_TRUE(intro->covered[0].active_self());
    EXPECT_TRUE(intro->covered[1].active_self());
    EXPECT_FALSE(panel.active_self());
}

}  // namespace
}  // namespace bankshot::game
