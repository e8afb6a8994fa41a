// The rating dialog: stars and verdicts, the store page, later and home.
#include <gtest/gtest.h>

#include "frontend/RateUsDialog.hpp"
#include "platform/build_settings.hpp"
#include "screens_fixture.hpp"

namespace bankshot::testing::screens {
namespace {

using game::RateUsDialog;
namespace keys = game::keys;

// Opens the rating dialog in the fixture's constructor, so each test begins one frame after
// loading with the event list already emptied. A test then presses operations by name and compares
// what they leave behind: the lit stars, the verdict label, opened pages, sent events, saved keys
// and the current scene.
class RateUs : public ::testing::Test {
protected:
    RateUs() : h(content()) {
        h.load(game::scenes::kRateUs);
        h.frames(1);
        h.events();
    }
    RateUsDialog& dialog() { return *h.behaviour<RateUsDialog>("Dialog"); }
    // Turns the five stars into text from left to right, so three lit stars read "***..". A gap or
    // a wrong order shows up directly in the failure message.
    std::string lit() {
        std::string out;
        const Object stars[] = {dialog().star1, dialog().star2, dialog().star3, dialog().star4, dialog().star5};
        for (auto& s : stars) out += s.active_self() ? '*' : '.';
        return out;
    }

    Harness h;
};

TEST_F(RateUs, StartsWithNoStarLitAndTheScenesText) {
    EXPECT_EQ(lit(), ".....");
    // This text comes from the scene, so the dialog must not write a verdict before a star is
    // pressed.
    EXPECT_EQ(label_text(h, "Verdict"), "Rate us");
}

TEST_F(RateUs, EachStarLightsItselfAndThoseBelowWithItsVerdict) {
    struct Case {
        const char* op;
        const char* stars;
        const char* verdict;
    };
    // The order jumps between high and low ratings, so presses must also put stars out: going from
    // five to one has to switch off four.
    const Case cases[] = {{"Rateuss.star5rating", "*****", "Excellent"},
                          {"Rateuss.star1rating", "*....", "Very Bad"},
                          {"Rateuss.star4rating", "****.", "Good !"},
                          {"Rateuss.star2rating", "**...", "Bad"},
                          {"Rateuss.star3rating", "***..", "Average"}};
    for (const Case& c : cases) {
        h.press(c.op);
        EXPECT_EQ(lit(), c.stars) << c.op;
        EXPECT_EQ(label_text(h, "Verdict"), c.verdict) << c.op;
    }
}

TEST_F(RateUs, RateOpensTheStorePageEachTimeAndStays) {
    h.press("Rateuss.rateus");
    // The first press already sets FeedCloser to 1, and the second must still open the page and
    // send its event.
    h.press("Rateuss.rateus");
    EXPECT_EQ(h.backend().urls, (std::vector<std::string>{build_settings::kStoreUrl, build_settings::kStoreUrl}));
    EXPECT_EQ(h.events(), (std::vector<std::string>{"Rate_Us", "Rate_Us"}));
    EXPECT_EQ(h.prefs().get_int(keys::kFeedCloser), 1);
    EXPECT_EQ(scene_index(h), game::scenes::kRateUs);
}

TEST_F(RateUs, LaterWritesItsKeysSendsItsEventAndReturnsToTheWinScreen) {
    // Starts at a non-zero value, otherwise the check for 0 below would pass even if the key were
    // never written.
    h.prefs().set_int(keys::kVal, 5);
    h.prefs().set_int(keys::kLevelNumber, 12);
    h.press("Rateuss.Later");
    EXPECT_EQ(h.prefs().get_int(keys::kFeedCloser), 1);
    EXPECT_EQ(h.prefs().get_int(keys::kVal), 0);
    // Looks for one event instead of comparing the whole list, so events sent by the scene that
    // loads next do not matter.
    EXPECT_TRUE(contains(h.events(), "Rate_Us_Later"));
    EXPECT_EQ(scene_index(h), game::scenes::kWinScreen);
    EXPECT_TRUE(h.backend().urls.empty());
}

TEST_F(RateUs, HomeOpensTheStartScreen) {
    h.press("Rateuss.Home");
    EXPECT_EQ(scene_index(h), game::scenes::kStart);
}

}  // namespace
}  // namespace bankshot::testing::screens
