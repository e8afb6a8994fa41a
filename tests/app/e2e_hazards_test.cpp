// Lava, lasers and special balls through the real program, on the e2e
// fixture's levels 7 (lava), 9 (laser) and 20 (a brick between launcher and
// goal). Ads never fill here, so no interstitial covers the screen.
#include <gtest/gtest.h>

#include "app/e2e_support.hpp"

namespace bankshot::testing {
namespace {

using nlohmann::json;

// Plays scripted runs on three levels and checks what lava, a laser and the special balls do to
// the ball, the brick and the loss panel. Each test runs a script to its end in its own data
// directory and only then reads the recorded replies, section by section. The section titles, the
// command texts and the order of repeated commands in the scripts therefore have to match the
// lookups here. Timing is measured by subtracting the frame numbers of two replies, so each first
// frame is asserted to be positive before it enters a sum.
constexpr int kLevel7 = 11;
// Scene numbers run four above level numbers: level 9 is scene 13, level 20 is scene 24.
constexpr int kLevel9 = 13;
constexpr int kLevel20 = 24;
constexpr int kHalfSecond = 30;  // frames of 1/60 s

const std::vector<std::string> kNoAds = {"--ads", "primary=nofill,secondary=nofill"};

// The caller owns the data directory, which must outlive the run. A new one for each test keeps
// saved counts such as BOMBS from leaking into the next.
ScriptRun play_fixture(const std::string& script, int scene, const TempDir& data) {
    return play_script(script, e2e_content(), scene, data.path(), kNoAds);
}

TEST(E2EHazards, LavaShowsTheLossHalfASecondLaterAndWaitsWhilePaused) {
    TempDir data;
    const ScriptRun run = play_fixture("e2e_lava_pause.txt", kLevel7, data);
    ASSERT_EQ(run.result.exit_code, 0) << run.transcript();
    const Steps& s = run.steps;

    const Steps burn = s.in("burn");
    const long long burnt = burn.first_frame("count burn(Clone)", count_is(1));
    ASSERT_GT(burnt, 0) << "the lava never burnt the ball";
    EXPECT_EQ(burn.count("count ballbrefab(Clone)"), 0) << "a burnt ball is removed";

    const Steps panel = s.in("panel half a second after the burn");
    const long long shown = panel.first_frame("count LosePanel", count_is(1));
    ASSERT_GT(shown, 0) << "the loss panel never came";
    // One frame of slack each way: a burn first seen at frame 100 wants the panel first seen at
    // 129, 130 or 131.
    EXPECT_GE(shown - burnt, kHalfSecond - 1);
    EXPECT_LE(shown - burnt, kHalfSecond + 1);
    EXPECT_EQ(panel.count("count LoseText"), 1);
    EXPECT_EQ(panel.count("count WatchAd"), 0) << "no ball scored and no rewarded ad loaded";
    EXPECT_EQ(panel.count("count InputManager"), 0);
    // The whole list is compared, so any extra event fails, not only a loss event.
    EXPECT_EQ(panel.reply("events")["events"], json::parse(R"(["Level_Started7"])"))
        << "a lava loss sends no loss event";
    const auto log = log_lines(panel);
    const auto lose_seen = std::find(log.begin(), log.end(), "LOOSEEEE");
    const auto lost = std::find(log.begin(), log.end(), "You losse");
    // Both lines must be found before their order means anything: a missing second line gives
    // end(), which lies behind every entry and would satisfy the order check by itself.
    EXPECT_NE(lose_seen, log.end());
    EXPECT_NE(lost, log.end());
    EXPECT_LT(lose_seen, lost);

    // The second burn is the second effect copy; the pause comes a few frames after it.
    const long long burnt_again = s.in("burn, then pause at once").first_frame("count burn(Clone)", count_is(2));
    ASSERT_GT(burnt_again, 0) << "the ball after the retry was not burnt";
    // Looked up over the whole run because only its frame number is needed, as the end of the
    // first stretch of play in the sum below.
    const Step pause = s.step("press ground.Pause");
    EXPECT_EQ(s.in("burn, then pause at once").reply("scene")["timescale"], 0);
    EXPECT_EQ(s.in("burn, then pause at once").count("count PausePanel"), 1);

    const Steps paused = s.in("paused");
    EXPECT_EQ(paused.count("count LosePanel"), 0) << "the wait ran on while paused";
    // The second argument picks among equal commands in a section, counted from 0: the first scene
    // reply is from before play resumes, the second from after.
    EXPECT_EQ(paused.reply("scene", 0)["timescale"], 0);
    EXPECT_EQ(paused.reply("scene", 1)["timescale"], 1);
    EXPECT_EQ(paused.count("count PausePanel"), 0);
    const Step play = paused.step("press ground.Playyyy");

    const long long resumed_shown =
        s.in("panel after play resumes").first_frame("count LosePanel", count_is(1));
    ASSERT_GT(resumed_shown, 0) << "the loss panel never came after play resumed";
    // Frames that ran at time scale 1 between the burn and the panel: those
    // before the pause press and those from the play press on.
    const long long played = (pause.frame - 1 - burnt_again) + (resumed_shown - play.frame + 1);
    // With the burn at frame 100, pause at 104, play at 200 and the panel at 226, the sum is 3 +
    // 27 = 30 frames, although 126 frames passed in all. A wait that ran on, or started over,
    // would miss the range.
    EXPECT_GE(played, kHalfSecond - 1);
    EXPECT_LE(played, kHalfSecond + 1);
}

TEST(E2EHazards, ABombBallBlowsUpTheBrickWhichGoesHalfASecondAfterTheHit) {
    TempDir data;
    const ScriptRun run = play_fixture("e2e_bomb_brick.txt", kLevel20, data);
    ASSERT_EQ(run.result.exit_code, 0) << run.transcript();
    const Steps& s = run.steps;

    // The launcher shows one kind of ball at a time, so both counts are checked: the bomb ball has
    // to appear and the plain one has to go.
    const Steps select = s.in("select the bomb ball");
    EXPECT_EQ(select.reply("object BombButton")["interactable"], true);
    EXPECT_EQ(select.reply("prefs get BOMBS")["int"], 0) << "selecting uses the bomb ball up";
    EXPECT_EQ(select.count("count bobmball"), 1);
    EXPECT_EQ(select.count("count ball"), 0);

    const Steps hit = s.in("hit");
    // This frame is the start of the half second measured below, so the script has to poll for the
    // blast closely enough to stay within the one frame of slack.
    const long long blast = hit.first_frame("count blast(Clone)", count_is(1));
    ASSERT_GT(blast, 0) << "the bomb ball never hit the brick";
    // Right after the hit the brick is still there.
    for (auto& step : hit.of("count Brick")) EXPECT_EQ(step.reply["count"], 1) << "at frame " << step.frame;
    EXPECT_EQ(hit.count("count ballbrefab(Clone)"), 0) << "the bomb ball is used up on the brick";
    EXPECT_EQ(hit.count("count ball"), 1) << "the launcher holds a plain ball again";
    EXPECT_EQ(hit.count("count bobmball"), 0);

    // Every brick count in the section before had to be 1, so the first 0 can only turn up here.
    const long long gone = s.in("the brick goes").first_frame("count Brick", count_is(0));
    ASSERT_GT(gone, 0) << "the brick was never removed";
    EXPECT_GE(gone - blast, kHalfSecond - 1);
    EXPECT_LE(gone - blast, kHalfSecond + 1);

    // The goal's count reaches 0 only if a later ball gets past the place where the brick stood.
    EXPECT_EQ(s.in("the way to the goal is open").text("object BallsLeft"), "0");
}

TEST(E2EHazards, AnInvisibleBallPassesThroughTheBrickThatStopsAPlainOne) {
    TempDir data;
    const ScriptRun run = play_fixture("e2e_invisible_ball.txt", kLevel20, data);
    ASSERT_EQ(run.result.exit_code, 0) << run.transcript();
    const Steps& s = run.steps;

    // The plain shot comes first as the control: it shows that the brick does block the way, and
    // that a plain ball leaves the invisible one unspent.
    const Steps plain = s.in("plain ball");
    EXPECT_EQ(plain.reply("prefs get INVISIBLE_BALLS")["int"], 1) << "level 20 gives one invisible ball";
    EXPECT_EQ(plain.count("count LosePanel"), 1) << "the brick sent the plain ball back to the ground";
    EXPECT_EQ(plain.count("count Brick"), 1);

    const Steps invisible = s.in("invisible ball");
    EXPECT_EQ(invisible.reply("object InvisButton")["interactable"], true);
    EXPECT_EQ(invisible.reply("prefs get INVISIBLE_BALLS")["int"], 0);
    EXPECT_EQ(invisible.count("count invisble_ball"), 1);
    EXPECT_EQ(invisible.count("count ball"), 0);
    // The reply has to be taken while the ball is in flight, since the tag is read from the
    // launched copy and not from the one in the launcher.
    const json ball = invisible.reply("object ballbrefab(Clone)");
    EXPECT_EQ(ball["tag"], "invisibleball");
    EXPECT_EQ(invisible.text("object BallsLeft"), "0") << "the goal lies behind the brick";
    EXPECT_EQ(invisible.count("count Brick"), 1) << "the brick is passed, not broken";
    EXPECT_EQ(invisible.count("count LosePanel"), 0);
    // Scene 3 is the win screen, so the level was completed and not merely scored in.
    EXPECT_EQ(invisible.reply("scene")["scene"], 3);
}

TEST(E2EHazards, TheLaserBeamIsOnFromThreeAndAHalfToElevenSecondsAndARetryRestartsIt) {
    TempDir data;
    const ScriptRun run = play_fixture("e2e_laser_cycle.txt", kLevel9, data);
    ASSERT_EQ(run.result.exit_code, 0) << run.transcript();
    const Steps& s = run.steps;

    const Steps first = s.in("first cycle");
    EXPECT_EQ(first.count("count Glow", 0), 2) << "0.55 s: both emitters blink";
    EXPECT_EQ(first.count("count Glow", 1), 0) << "1.05 s: both off";
    // The samples sit 0.05 s, three frames, either side of each switch at 3.5 s and 11 s, so a
    // beam that is early or late by more than that fails.
    EXPECT_EQ(first.count("count Beam", 0), 0) << "3.45 s";
    EXPECT_EQ(first.count("count Beam", 1), 1) << "3.55 s";
    EXPECT_EQ(first.count("count Beam", 2), 1) << "10.95 s";
    EXPECT_EQ(first.count("count Beam", 3), 0) << "11.05 s";

    const Steps second = s.in("second cycle");
    // The cycle lasts 11 s, so the second beam is due at 11 + 3.5 = 14.5 s.
    EXPECT_EQ(second.count("count Beam", 0), 0) << "14.45 s";
    EXPECT_EQ(second.count("count Beam", 1), 1) << "14.55 s";

    const Steps loss = s.in("a loss hides the beam");
    // The panel is checked too, so that the missing beam is put down to the loss and not to the
    // off part of the cycle.
    EXPECT_EQ(loss.count("count LosePanel"), 1);
    EXPECT_EQ(loss.count("count Beam"), 0);

    // Without the restart the hidden beam would stay off until the next
    // cycle's beam at 25.5 s.
    const Steps retry = s.in("a retry starts the cycle again");
    EXPECT_EQ(retry.count("count Beam", 0), 0) << "just after the retry";
    EXPECT_EQ(retry.count("count Beam", 1), 0) << "3.45 s after the retry";
    EXPECT_EQ(retry.count("count Beam", 2), 1) << "3.55 s after the retry";
}

}  // namespace
}  // namespace bankshot::testing
