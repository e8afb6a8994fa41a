// A play recorded in the real window replays headless to the same end, and
// a replay from another version of the game is refused.
#include <nlohmann/json.hpp>

#include "window/xvfb_support.hpp"

namespace bankshot::testing {
namespace {

// Reads the file one JSON value per line and returns the names in file order, repeats included, so
// comparing two results compares the sequence of events and not just the set.
std::vector<std::string> event_names(const fs::path& analytics) {
    std::vector<std::string> names;
    std::istringstream in(slurp(analytics));
    for (std::string line; std::getline(in, line);) {
        // With exceptions turned off, a blank or cut-off line parses to a discarded value, which
        // is not an object and is skipped below.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        // An object without a name still adds an empty string, so it counts in the comparison.
        if (j.is_object()) names.push_back(j.value("name", ""));
    }
    return names;
}

// Plays once in a real window while recording, feeds the recording to a headless run, then
// compares the saved keys and event names the two leave behind.
TEST(Replay, APlayRecordedInTheWindowReplaysHeadlessToTheSameEnd) {
    if (!have_tool("Xvfb") || !have_tool("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    TempDir dir;
    // Level 1 by mouse, then the win screen by keys.
    run_under_xvfb(dir, "open_window --scene 5 --record \"$DIR/replay.txt\"\n"
                        "xdotool key --window \"$wid\" Left Left\n"
                        "drag_down\n"
                        "wait_for_event Level_Completed1 120\n"
                        // Esc closes the interstitial the win brings once its three seconds'
                        // countdown is over (a loaded machine may take longer), then the keys
                        // take the win screen.
                        "for i in $(seq 120); do grep -q 'interstitial showing' \"$DATA/bankshot.log\" && break; "
                        "sleep 0.25; done\n"
                        "sleep 3\n"
                        "for i in $(seq 40); do\n"
                        "  xdotool key --window \"$wid\" Escape; sleep 0.5\n"
                        "  grep -qE 'interstitial (finished|closed)' \"$DATA/bankshot.log\" && break\n"
                        "done\n"
                        "xdotool key --window \"$wid\" Return\nsleep 0.3\n"
                        "xdotool key --window \"$wid\" Return\nsleep 1.5\n"
                        "kill $pid\nwait $pid\n");
    // The shell script kills the game and waits for it, so the recording is read only after its
    // writer has exited.
    const std::string replay = slurp(dir / "replay.txt");
    // These four checks make sure the recording holds a header, mouse input, key input and ad
    // outcomes; without them the comparison could pass on a play that exercised little.
    ASSERT_NE(replay.find("replay version="), std::string::npos) << replay;
    ASSERT_NE(replay.find("pointer down"), std::string::npos) << replay;
    ASSERT_NE(replay.find("key enter down"), std::string::npos) << replay;
    // The leading newline ties the match to the start of a line.
    ASSERT_NE(replay.find("\nad "), std::string::npos) << replay;

    // A data directory of its own keeps the window's saved keys and analytics out of the replay.
    TempDir again;
    const RunResult r = run_bankshot({"--headless", "--script", (dir / "replay.txt").string(), "--content",
                                      BANKSHOT_CONTENT_DIR, "--data-dir", again.path().string()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto lines = r.lines();
    // The checks below read the last line and the one before it; with fewer than two, size() - 2
    // would wrap around.
    ASSERT_GE(lines.size(), 2u);

    // What the window left behind, read by the same driver.
    const RunResult window = run_bankshot({"--headless", "--script", "-", "--content", BANKSHOT_CONTENT_DIR,
                                           "--data-dir", (dir / "data").string(), "--scene", "0"},
                                          "prefs dump\n");
    ASSERT_EQ(window.exit_code, 0) << window.err;
    const auto kept = window.lines();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(lines.back(), kept[0]) << "the saved keys at the end";
    EXPECT_NE(lines[lines.size() - 2].value("scene", -1), 5) << "the play left level 1: " << lines[lines.size() - 2];
    // Only names and their order have to agree; other fields of the events may differ.
    EXPECT_EQ(event_names(again / "analytics.jsonl"), event_names(dir / "data" / "analytics.jsonl"));
}

TEST(Replay, AnotherVersionsReplayIsRefusedClearly) {
    TempDir dir;
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // game opens it.
    std::ofstream(dir / "old.txt") << "replay version=0.0.1 seed=1 ads=primary=fill screen=540x960 scene=5\n"
                                      "start\nframes 10\nscene\n";
    const RunResult r = run_bankshot({"--headless", "--script", (dir / "old.txt").string(), "--content",
                                      BANKSHOT_CONTENT_DIR, "--data-dir", (dir / "data").string()});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_TRUE(r.out.empty()) << "nothing was played: " << r.out;
    EXPECT_NE(r.err.find("recorded by bankshot 0.0.1"), std::string::npos) << r.err;
}

TEST(Replay, TheHeaderSetsTheStartAndTheSavedKeysComeFirst) {
    TempDir dir;
    // The version is joined in from the build's macro so that the header is accepted. The coins
    // are set before start, because the wallet text checked at the end is read when the screen
    // starts.
    std::ofstream(dir / "r.txt") << "# a replay\nreplay version=" BANKSHOT_VERSION_FOR_TESTS
                                    " seed=7 ads=primary=nofill,delay=2 screen=540x960 scene=1\n"
                                    "prefs set-int COINS 777\nstart\nframes 2\nscene\nobject MainCanvas/Wallet/CoinsText\n";
    const RunResult r = run_bankshot({"--headless", "--script", (dir / "r.txt").string(), "--content",
                                      BANKSHOT_CONTENT_DIR, "--data-dir", (dir / "data").string()});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto lines = r.lines();
    // The exact count matters because the answers to scene and object are picked by index, as the
    // last two of four lines.
    ASSERT_EQ(lines.size(), 4u) << r.out;
    // No --scene is passed on the command line, so the 1 comes from the header.
    EXPECT_EQ(lines[2]["scene"], 1);
    EXPECT_EQ(lines[3]["text"], "777") << "the start screen read the coins when it started";
}

}  // namespace
}  // namespace bankshot::testing
