// The level select: which levels the saved progress opens, which page shows,
// and what the level buttons load.
#include <gtest/gtest.h>

#include <map>

#include "frontend/LevelSelectScreen.hpp"
#include "screens_fixture.hpp"

namespace bankshot::testing::screens {
namespace {

using game::LevelSelectScreen;
namespace keys = game::keys;

// Loads the level select against chosen saved progress and checks which levels are open, which of
// the four pages shows and which scene a button press reaches. Progress has to be in the
// preferences before the scene loads, so open writes the values first, then loads, then runs one
// frame before anything is read. Googletest builds a new fixture for each test, so each starts
// with its own harness. Page checks go through page_shown, which also fails the test when two
// pages are active at once. The parameterised rule test compares all lockable levels with a table
// of saved states, and the other tests press buttons by their operation names.
class LevelSelect : public ::testing::Test {
protected:
    LevelSelect() : h(content()) {}

    void open(const std::map<int, int>& finished) {
        for (auto [level, value] : finished) h.prefs().set_int(keys::level_finished(level), value);
        h.load(game::scenes::kLevelSelect);
        h.frames(1);
    }
    // Looks the behaviour up again on each call and dereferences the result, so a scene holding an
    // object named "LevelSelect" must be loaded. Call it again after a new load instead of keeping
    // the old reference.
    LevelSelectScreen& select() { return *h.behaviour<LevelSelectScreen>("LevelSelect"); }
    // Returns 1 to 4 for the active page, or 0 when none is active. A second active page records a
    // failure and the scan goes on, so the highest one is returned: with pages 1 and 3 active the
    // result is 3.
    int page_shown() {
        int shown = 0;
        const Object pages[] = {select().page1, select().page2, select().page3, select().page4};
        for (int i = 0; i < 4; ++i) {
            if (pages[i].active_self()) {
                EXPECT_EQ(shown, 0) << "two pages shown";
                shown = i + 1;
            }
        }
        return shown;
    }

    Harness h;
};

// One saved state and the screen it must produce. The map holds raw stored values rather than
// flags, because a value such as 2 must not count as finished. An open_up_to of 1 means that all
// of levels 2 to 48 are locked.
struct Progress {
    const char* what;
    std::map<int, int> finished;
    int open_up_to;  // levels 2 .. open_up_to are open, the rest locked
    int page;
};

// Googletest finds this overload by argument lookup and prints the case's name in failure messages
// instead of the struct's bytes.
void PrintTo(const Progress& c, std::ostream* os) { *os << c.what; }

class UnlockRule : public LevelSelect, public ::testing::WithParamInterface<Progress> {};

TEST_P(UnlockRule, OpensEveryLevelUpToTheOneAfterTheHighestFinished) {
    const Progress& c = GetParam();
    open(c.finished);
    LevelSelectScreen& s = select();
    // Level 1 has no entry in these arrays, so index 0 belongs to level 2 and index 46 to level
    // 48. With open_up_to at 12, indices 0 to 10 must be open and 11 to 46 locked.
    for (int n = 2; n <= 48; ++n) {
        const std::size_t i = std::size_t(n - 2);
        const bool open = n <= c.open_up_to;
        EXPECT_EQ(s.level_buttons[i].interactable(), open) << c.what << ": level " << n;
        // The lock mark is the exact opposite of the button and the number mark, so no level may
        // show both marks or neither.
        EXPECT_EQ(s.lock_marks[i].active_self(), !open) << c.what << ": lock of level " << n;
        EXPECT_EQ(s.open_marks[i].active_self(), open) << c.what << ": number of level " << n;
    }
    EXPECT_EQ(page_shown(), c.page) << c.what;
}

// The fixture scene holds levels 37 to 48 open and level 20's icons wrong:
// the saved progress alone decides.
INSTANTIATE_TEST_SUITE_P(
    SavedStates, UnlockRule,
    ::testing::Values(
        Progress{"fresh install", {}, 1, 1},
        Progress{"level 1", {{1, 1}}, 2, 1},
        Progress{"level 10 opens only 11", {{10, 1}}, 11, 1},
        Progress{"level 11 opens 12", {{10, 1}, {11, 1}}, 12, 1},
        Progress{"level 11 alone", {{11, 1}}, 12, 1},
        Progress{"level 9 and 11", {{9, 1}, {11, 1}}, 12, 1},
                Progress{"gaps below are opened", {{5, 1}, {3, 0}}, 6, 1},
        Progress{"only 1 counts as finished", {{1, 1}, {3, 2}}, 2, 1},
        Progress{"level 12 turns to page 2, which holds 13", {{11, 1}, {12, 1}}, 13, 2},
        Progress{"level 16 turns to page 2", {{16, 1}}, 17, 2},
        Progress{"level 24 turns to page 3", {{24, 1}}, 25, 3},
        Progress{"level 32 turns to page 3", {{16, 1}, {32, 1}}, 33, 3},
        Progress{"level 32 alone", {{32, 1}}, 33, 3},
        Progress{"level 36 opens 37 on page 4", {{36, 1}}, 37, 4},
        Progress{"level 47 opens all, on the page of 48", {{47, 1}}, 48, 4},
        Progress{"level 48 alone opens nothing", {{48, 1}}, 1, 1}));

TEST_F(LevelSelect, LevelButtonsLoadTheirLevelAndTheFirstFourteenSendAnEvent) {
    // By the rule above, level 15 alone opens everything up to 16, so levels 14 and 15 can be
    // pressed further down.
    open({{15, 1}});  // opens on page 2, which holds 16
    h.press("Level_Controller.canvas2previous");
    // Reading the events also empties the list. Without this call the exact comparison below would
    // include what loading and paging had sent.
    h.events();
    h.press("Level_Controller.Level1");
    // A level's scene index is its number plus 4: level 1 is 5, level 14 is 18 and level 15 is 19.
    EXPECT_EQ(scene_index(h), 5);
    EXPECT_EQ(h.events(), std::vector<std::string>{"Level_Number1"});

    // The press left the level select, so it is loaded again. The saved progress from open still
    // stands.
    h.load(game::scenes::kLevelSelect);
    h.frames(1);
    h.events();
    h.press("Level_Controller.Level14");
    EXPECT_EQ(scene_index(h), 18);
    EXPECT_EQ(h.events(), std::vector<std::string>{"Level_Number14"});

    h.load(game::scenes::kLevelSelect);
    h.frames(1);
    h.events();
    h.press("Level_Controller.Level15");
    EXPECT_EQ(scene_index(h), 19);
    // Level 15 is the first one past the event range: it loads its scene but sends nothing.
    EXPECT_TRUE(h.events().empty());
}

TEST_F(LevelSelect, ALockedLevelCannotBePressed) {
    // Finishing level 1 opens level 2, which makes level 3 the first locked one.
    open({{1, 1}});
    std::string error;
    // This call reports whether the press was accepted, which the test needs because a refusal is
    // the expected result.
    EXPECT_FALSE(h.engine().buttons().press("Level_Controller.Level3", &error));
    EXPECT_EQ(scene_index(h), game::scenes::kLevelSelect);
}

TEST_F(LevelSelect, PageButtonsWalkThroughAllFourPages) {
    // With nothing finished the walk starts on page 1, so paging must work even where the levels
    // on a page are locked.
    open({});
    h.press("Level_Controller.canvas1next");
    EXPECT_EQ(page_shown(), 2);
    h.press("Level_Controller.canvas2next");
    EXPECT_EQ(page_shown(), 3);
    // The class hides pages 1-3; the scene's binding shows page 4.
    h.press("Level_Controller.canvas3next");
    EXPECT_EQ(page_shown(), 4);
    h.press("Level_Controller.canvas4previous");
    EXPECT_EQ(page_shown(), 3);
    h.press("Level_Controller.canvas3previous");
    EXPECT_EQ(page_shown(), 2);
    h.press("Level_Controller.canvas2previous");
    EXPECT_EQ(page_shown(), 1);
}

TEST_F(LevelSelect, CanvasThreeNextTouchesOnlyTheFirstThreePages) {
    open({});
    LevelSelectScreen& s = select();
    // Both states of page 4 are tried, since one alone could not tell "left as it was" from "set
    // to that value". Page 1 is switched on in each round so that there is something to hide.
    for (bool page4 : {false, true}) {
        s.page1.set_active(true);
        s.page4.set_active(page4);
        // Calling the method directly leaves out the scene's button binding, so this shows the
        // class's own share of the page change.
        s.page3_next();
        EXPECT_FALSE(s.page1.active_self());
        EXPECT_FALSE(s.page2.active_self());
        EXPECT_FALSE(s.page3.active_self());
        EXPECT_EQ(s.page4.active_self(), page4);
    }
}

TEST_F(LevelSelect, HomeOpensTheStartScreen) {
    open({});
    h.press("Level_Controller.GO_ToHomePage");
    EXPECT_EQ(scene_index(h), game::scenes::kStart);
}

}  // namespace
}  // namespace bankshot::testing::screens
