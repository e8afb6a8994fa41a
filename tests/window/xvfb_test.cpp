// The real program in a real window on a virtual X display, played the way
// a person would: find the window, press in it, drag down, let go.
#include "app/app_support.hpp"

namespace bankshot::testing {
namespace {

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have("xvfb-run") || !have("xdotool")) GTEST_SKIP() << "needs xvfb-run and xdotool";
        fs::create_directories(dir_ / "data");
    }

    // Starts level 1 in a window, waits for it to show, optionally drags
    // down from its middle, gives the ball up to `seconds` to land (with a
    // drag, closing as soon as the level has ended), then closes the window.
    // Returns the analytics written meanwhile.
    std::string play(bool drag, int seconds) {
        const fs::path script = dir_ / "play.sh";
        std::ofstream s(script);
        s << "\"$BIN\" --scene 5 --data-dir \"$DATA\" >\"$DIR/out.txt\" 2>&1 & pid=$!\n"
             "wid=$(timeout 20 xdotool search --sync --onlyvisible --name '^Bankshot$' | head -n 1)\n"
             "if [ -z \"$wid\" ]; then echo 'no window' >&2; kill $pid; exit 3; fi\n"
             "echo found >\"$DIR/window.txt\"\n"
             "sleep 0.5\n";
        if (drag) {
            s << "xdotool mousemove --window \"$wid\" 270 400 mousedown 1\n"
                 "for y in 430 460 490 520 550 580 610 640; do\n"
                 "  xdotool mousemove --window \"$wid\" 270 $y; sleep 0.03\n"
                 "done\n"
                 "xdotool mouseup 1\n";
        }
        if (drag) {
            // A loaded machine (or a sanitizer build) can run the game slower than the clock:
            // wait for the level to end rather than for a fixed time, up to a generous limit.
            s << "i=0; while [ $i -lt " << seconds * 4 << " ]; do\n"
                 "  grep -qE 'Level_(Completed|Lose)1' \"$DATA/analytics.jsonl\" 2>/dev/null && break\n"
                 "  sleep 0.25; i=$((i+1))\n"
                 "done\n";
        } else {
            s << "sleep " << seconds << "\n";
        }
        s << "kill $pid\n"
             "wait $pid\n";
        s.close();
        const std::string command = "BIN='" + std::string(BANKSHOT_BINARY) + "' DATA='" + (dir_ / "data").string() +
                                    "' DIR='" + dir_.path().string() + "' timeout 90 xvfb-run -a sh '" +
                                    script.string() + "' >'" + (dir_ / "run.txt").string() + "' 2>&1";
        const int rc = std::system(command.c_str());
        EXPECT_TRUE(fs::exists(dir_ / "window.txt")) << "the window never showed\n"
                                                    << slurp(dir_ / "run.txt") << slurp(dir_ / "out.txt");
        EXPECT_EQ(rc, 0) << slurp(dir_ / "run.txt") << slurp(dir_ / "out.txt");
        return slurp(dir_ / "data" / "analytics.jsonl");
    }

    TempDir dir_;
};

bool ended(const std::string& analytics) {
    return analytics.find("\"Level_Completed1\"") != std::string::npos ||
           analytics.find("\"Level_Lose1\"") != std::string::npos;
}

TEST_F(RealWindow, DragDownInLevelOneLaunchesABallThatEndsTheLevel) {
    const std::string analytics = play(true, 30);
    EXPECT_NE(analytics.find("\"Level_Started1\""), std::string::npos) << analytics;
    EXPECT_TRUE(ended(analytics)) << analytics;
}

TEST_F(RealWindow, WithoutADragNothingIsLaunched) {
    const std::string analytics = play(false, 5);
    EXPECT_NE(analytics.find("\"Level_Started1\""), std::string::npos) << analytics;
    EXPECT_FALSE(ended(analytics)) << analytics;
}

}  // namespace
}  // namespace bankshot::testing
