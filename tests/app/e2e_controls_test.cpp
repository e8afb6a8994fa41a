// Taps on the buttons that sit over a level's play field, at their real
// positions in the game's own levels: each does its job and none of them
// launches a ball, neither a tap nor a press that slides off its button.
// The screen is 1080 x 1920 pixels over 10 world units: 192 pixels a unit,
// world (0, 0) at pixel (540, 960).
#include <gtest/gtest.h>

#include "app/e2e_support.hpp"

namespace bankshot::testing {
namespace {

using nlohmann::json;

constexpr int kLevel6 = 10;
constexpr int kLevel10 = 14;  // needs two balls; a straight shot scores one
constexpr int kLevel12 = 16;  // opens with the bomb-ball introduction

constexpr const char* kNoAds = "--ads=primary=nofill,secondary=nofill";
constexpr const char* kAdsAtOnce = "--ads=primary=fill,secondary=fill,delay=0";

struct ControlCase {
    const char* name;
    int scene;
    const char* ads;
    std::string setup;   // brings the control up
    std::string act;     // the player's touch on it
    std::string check;   // a command that shows the control did its job...
    json want;           // ...and the reply it must give
};

const std::string kLoss = "wait 1.2\ndrag -200 -40\nwait 2\n";
const std::string kScoreOneThenLose = "wait 1.2\ndrag 0 -300\nwait 2\ndrag -200 -40\nwait 3\nad close\n";
const std::string kPause = "tap 141 1809\n";  // HUD/PauseButton at (-2.08, 4.42)
// From a button near the bottom edge, down and sideways off it: a drag that
// would launch a ball up and away were it an aim.
std::string slide(int x, int y, int to_x, int to_y) {
    return "pointer down " + std::to_string(x) + " " + std::to_string(y) + "\nframes 1\npointer move " +
           std::to_string((x + to_x) / 2) + " " + std::to_string((y + to_y) / 2) + "\nframes 1\npointer move " +
           std::to_string(to_x) + " " + std::to_string(to_y) + "\nframes 1\npointer up\nframes 1\n";
}

TEST(E2EControls, TapsOnButtonsOverThePlayFieldDoTheirJobAndLaunchNothing) {
    const ControlCase cases[] = {
        {"retry", kLevel6, kNoAds, kLoss, "tap 540 710\n",  // LosePanel/Retry at (0, -1.3)
         "count LosePanel", {{"count", 0}}},
        {"watch ad", kLevel10, kAdsAtOnce, kScoreOneThenLose, "tap 540 893\nad finish\n",  // LosePanel/WatchAd (0, -0.35)
         "count LosePanel", {{"count", 0}}},
        {"pause", kLevel6, kNoAds, "wait 1.2\n", kPause, "scene", {{"scene", kLevel6}, {"name", "Level 6"}, {"timescale", 0}}},
        {"resume", kLevel6, kNoAds, "wait 1.2\n" + kPause, "tap 540 1104\n",  // PausePanel/Play at (0, 0.75)
         "scene", {{"scene", kLevel6}, {"name", "Level 6"}, {"timescale", 1}}},
        {"bomb ball", kLevel6, kNoAds, "prefs set-int BOMBS 1\nwait 1.2\n", "tap 156 129\n",  // HUD/BombButton (-2, -4.33)
         "prefs get BOMBS", {{"key", "BOMBS"}, {"int", 0}, {"string", ""}}},
        {"bomb ball, slid off", kLevel6, kNoAds, "prefs set-int BOMBS 1\nwait 1.2\n", slide(156, 129, 400, 20),
         "prefs get BOMBS", {{"key", "BOMBS"}, {"int", 1}, {"string", ""}}},
        // Below level 20 the invisible-ball button is locked: still a control, never an aim.
        {"locked invisible ball, slid off", kLevel6, kNoAds, "wait 1.2\n", slide(924, 129, 700, 20),
         "prefs get INVISIBLE_BALLS", {{"key", "INVISIBLE_BALLS"}, {"int", 0}, {"string", ""}}},
        {"bomb intro's Got it!", kLevel12, kNoAds, "wait 1.2\n", "tap 540 662\nwait 1\n",  // BombIntro/Panel/Play
         "count InputManager", {{"count", 1}}},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir data;
        const std::string script = c.setup + c.act + "frames 3\ncount ballbrefab(Clone)\nexpect count 0\n" + c.check +
                                   "\nexpect . " + c.want.dump() + "\n";
        const RunResult r = run_script(BANKSHOT_CONTENT_DIR, c.scene, script, data.path(), {c.ads});
        EXPECT_EQ(r.exit_code, 0) << "the touch launched a ball or did not do its job\n" << r.out << r.err;
    }
}

TEST(E2EControls, AfterRetryTheNextDragAimsAndLaunchesAsAlways) {
    TempDir data;
    const std::string script =
        kLoss + "tap 540 710\nframes 3\ndrag 0 -300\nframes 3\ncount ballbrefab(Clone)\nexpect count 1\n";
    const RunResult r = run_script(BANKSHOT_CONTENT_DIR, kLevel6, script, data.path(), {kNoAds});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
}

}  // namespace
}  // namespace bankshot::testing
