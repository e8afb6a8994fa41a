// A level played to its end through the real program: the e2e fixture's
// level 8 has a goal for two balls right above the launcher ("drag 0 -200"
// scores in three frames) and a low shot to the right ("drag -200 -40")
// that ends on the ground.
#include <gtest/gtest.h>

#include "app/e2e_support.hpp"

namespace bankshot::testing {
namespace {

using nlohmann::json;

// Plays one two-ball level through winning, losing, retrying and continuing after an ad, and
// checks the counter, the saved values, the events and the ads at each stage. Each test runs a
// whole script first and then reads its replies by section. The sections of a script share one
// game, so later ones build on the balls, coins and events left by earlier ones, while a new data
// directory separates the tests. BallsLeft counts the balls still to score, not those left to
// throw.
constexpr int kLevel8 = 12;
constexpr int kHalfSecond = 30;  // frames of 1/60 s

TEST(E2ELevel, TwoBallsInTheGoalWinAndTheWinScreenFollowsHalfASecondLater) {
    TempDir data;
    const ScriptRun run = play_script("e2e_two_ball_win.txt", e2e_content(), kLevel8, data.path());
    ASSERT_EQ(run.result.exit_code, 0) << run.transcript();
    const Steps& s = run.steps;

    const Steps start = s.in("start");
    EXPECT_EQ(start.text("object BallsLeft"), "2");
    // The dump is compared whole: a new install has saved nothing yet but the level's ball count.
    EXPECT_EQ(start.reply("prefs dump")["prefs"], json::parse(R"({"no_ofballs": 2})"));

    const Steps first = s.in("first ball");
    EXPECT_GT(first.first_frame("object BallsLeft", text_is("1")), 0) << "the first ball did not score";
    EXPECT_EQ(first.reply("scene")["scene"], kLevel8) << "one ball of two must not win";

    const Steps second = s.in("second ball");
    // The frame of the second score starts the half second measured below; the win screen may
    // follow 29 to 31 frames later.
    const long long scored = second.first_frame("object BallsLeft", text_is("0"));
    ASSERT_GT(scored, 0) << "the second ball did not score";
    // Exactly the keys of a first completion of level 8, nothing else.
    EXPECT_EQ(second.reply("prefs dump")["prefs"],
              json::parse(R"({"no_ofballs": 2, "LevelNumber": 8, "GAMECOINS": 100, "Level8finished": 1})"));
    EXPECT_EQ(second.reply("events")["events"], json::parse(R"(["Level_Started8", "Level_Completed8"])"));
    EXPECT_EQ(second.reply("ad")["format"], "interstitial") << "a completed level asks for an interstitial";

    const long long win_screen = second.first_frame("scene", scene_is(3));
    ASSERT_GT(win_screen, 0) << "the win screen never came";
    EXPECT_GE(win_screen - scored, kHalfSecond - 1);
    EXPECT_LE(win_screen - scored, kHalfSecond + 1);
    // Until then the level stays up, to the frame before.
    long long last_level_frame = -1;
    for (auto& step : second.of("scene")) {
        if (step.frame < win_screen) {
            EXPECT_EQ(step.reply["scene"], kLevel8) << "at frame " << step.frame;
        }
        // Not limited to frames before the win screen, so a return to the level later in the
        // section would also fail the check below.
        if (step.reply["scene"] == kLevel8) last_level_frame = step.frame;
    }
    // Holds only if the script asks for the scene on every frame around the change: with the win
    // screen first seen at 130, the level must have been seen at 129.
    EXPECT_EQ(last_level_frame, win_screen - 1);

    const Steps win = s.in("win screen");
    EXPECT_EQ(win.text("object LevelName"), "Level 8");
    EXPECT_EQ(win.text("object Coins"), "100");
    // The level's pay is first saved as GAMECOINS; the win screen is where it reaches the wallet,
    // COINS.
    EXPECT_EQ(win.reply("prefs dump")["prefs"]["COINS"], 100);

    const Steps replay = s.in("replay");
    EXPECT_EQ(replay.text("object BallsLeft"), "0");
    EXPECT_EQ(replay.reply("prefs get GAMECOINS")["int"], 10) << "a replay pays 10";
    EXPECT_EQ(replay.reply("prefs get Level8finished")["int"], 1);
    EXPECT_EQ(replay.reply("scene")["scene"], 3);
    // The wallet adds up both wins: 100 for the first and 10 for the replay.
    EXPECT_EQ(replay.reply("prefs get COINS")["int"], 110);
    EXPECT_EQ(replay.reply("events")["events"], json::parse(R"(["Level_Started8", "Level_Completed8"])"));
}

TEST(E2ELevel, ALossShowsThePanelRetryRestoresTheCountAndAPaidAdKeepsIt) {
    TempDir data;
    const ScriptRun run = play_script("e2e_loss_retry_continue.txt", e2e_content(), kLevel8, data.path());
    ASSERT_EQ(run.result.exit_code, 0) << run.transcript();
    const Steps& s = run.steps;

    const Steps lost = s.in("loss before any ball scored");
    EXPECT_EQ(lost.count("count LosePanel"), 1);
    EXPECT_EQ(lost.count("count LoseText"), 1);
    EXPECT_EQ(lost.count("count WatchAd"), 0) << "nothing scored yet: no ad to continue";
    EXPECT_EQ(lost.count("count InputManager"), 0) << "aiming is hidden under the panel";
    EXPECT_EQ(lost.reply("ad")["format"], "interstitial") << "a loss asks for an interstitial";

    const Steps retry = s.in("retry");
    EXPECT_EQ(retry.count("count LosePanel"), 0);
    EXPECT_EQ(retry.count("count InputManager"), 1);
    EXPECT_EQ(retry.text("object BallsLeft"), "2");

    const Steps scored_then_lost = s.in("loss after one ball scored");
    EXPECT_EQ(scored_then_lost.text("object BallsLeft"), "1");
    EXPECT_EQ(scored_then_lost.count("count LosePanel"), 1);
    EXPECT_EQ(scored_then_lost.count("count WatchAd"), 1) << "a ball has scored: the ad may continue";
    // One start and two losses: the retry between the losses must not send a second start event.
    EXPECT_EQ(scored_then_lost.reply("events")["events"],
              json::parse(R"(["Level_Started8", "Level_Lose8", "Level_Lose8"])"));

    // The panel was up with one ball left to score. Retry goes back to 2, where the watched ad
    // further down leaves the count at 1.
    EXPECT_EQ(s.in("retry restores the full count").text("object BallsLeft"), "2");

    const Steps watched = s.in("watched ad keeps the count");
    EXPECT_EQ(watched.count("count WatchAd"), 1);
    EXPECT_EQ(watched.reply("ad")["format"], "rewarded");
    // The panel going and the InputManager coming back belong together: without the second the
    // level would be visible but could not be aimed in.
    EXPECT_EQ(watched.count("count LosePanel"), 0) << "the paid-out ad continues the level";
    EXPECT_EQ(watched.count("count InputManager"), 1);
    EXPECT_EQ(watched.text("object BallsLeft"), "1") << "the scored ball stays counted";
    EXPECT_TRUE(contains(log_lines(watched), "HandleRewardedAdRewarded event received for 10 coins"));

    const Steps after = s.in("the level goes on from there");
    // One more ball is enough, from 1 to 0, which shows that the kept count is the one the win
    // depends on.
    EXPECT_EQ(after.text("object BallsLeft"), "0");
    EXPECT_EQ(after.reply("scene")["scene"], 3);
}

TEST(E2ELevel, WithNoAdOnEitherNetworkTheFallbackLogsAndNothingIsPaid) {
    TempDir data;
    const ScriptRun run = play_script("e2e_no_fill.txt", e2e_content(), kLevel8, data.path(),
                                      {"--ads", "primary=nofill,secondary=nofill"});
    ASSERT_EQ(run.result.exit_code, 0) << run.transcript();
    const Steps& s = run.steps;

    const Steps lost = s.in("one ball scored, then a loss");
    EXPECT_EQ(lost.count("count LosePanel"), 1);
    // The button depends on a scored ball and not on a loaded ad, so it is offered here even
    // though no network fills.
    EXPECT_EQ(lost.count("count WatchAd"), 1);
    EXPECT_EQ(lost.reply("ad")["showing"], false);
    EXPECT_TRUE(contains(log_lines(lost), "Interstitial ad not ready at the moment! Please try again later!"));

    const Steps asked = s.in("watch an ad to continue");
    const auto log = log_lines(asked);
    const auto not_ready = std::find(log.begin(), log.end(),
                                     "Rewarded video is not ready at the moment! Please try again later!");
    const auto not_loaded = std::find(log.begin(), log.end(), "full screen not loaded");
    // Both lines must be present before the order is compared: if the second were missing, its
    // iterator would be end() and the order check would still pass.
    EXPECT_NE(not_ready, log.end());
    EXPECT_NE(not_loaded, log.end());
    EXPECT_LT(not_ready, not_loaded) << "the secondary network is tried before the line about the primary";
    // Each ad reply is checked, since an ad that opened and closed again would not show in the
    // last one alone.
    for (auto& step : asked.of("ad")) EXPECT_EQ(step.reply["showing"], false) << "at frame " << step.frame;
    EXPECT_EQ(asked.count("count LosePanel"), 1) << "without a reward the panel stays";
    EXPECT_EQ(asked.count("count WatchAd"), 1);
    EXPECT_EQ(asked.count("count InputManager"), 0);
    // Searches the log of the whole run, not just this section, so a reward paid at any stage
    // fails.
    for (auto& line : log_lines(s)) EXPECT_EQ(line.find("HandleRewardedAdRewarded"), std::string::npos) << line;

    // The failed ad request must leave the panel usable: Retry still restores the full count of 2.
    EXPECT_EQ(s.in("retry still works").text("object BallsLeft"), "2");
}

}  // namespace
}  // namespace bankshot::testing
