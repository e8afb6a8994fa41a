// The real program in a real window on a virtual X display, played the way
// a person would: find the window, press in it, drag down, let go.
#include "window/xvfb_support.hpp"

namespace bankshot::testing {
namespace {

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!have_tool("Xvfb") || !have_tool("xdotool")) GTEST_SKIP() << "needs Xvfb and xdotool";
    }

    // Starts level 1 in a window, optionally drags down from its middle,
    // gives the ball up to `seconds` to land (with a drag, closing as soon as
    // the level has ended), then closes the window. Returns the analytics
    // written meanwhile.
    std::string play(bool drag, int seconds) {
        std::string body = "open_window --scene 5\n";
        if (drag) {
            body += "xdotool mousemove --window \"$wid\" 270 400 mousedown 1\n"
                    "for y in 430 460 490 520 550 580 610 640; do\n"
                    "  xdotool mousemove --window \"$wid\" 270 $y; sleep 0.03\n"
                    "done\n"
                    "xdotool mouseup 1\n"
                    // A loaded machine (or a sanitizer build) can run the game slower than the clock:
                    // wait for the level to end rather than for a fixed time, up to a generous limit.
                    "i=0; while [ $i -lt " + std::to_string(seconds * 4) + " ]; do\n"
                    "  grep -qE 'Level_(Completed|Lose)1' \"$DATA/analytics.jsonl\" 2>/dev/null && break\n"
                    "  sleep 0.25; i=$((i+1))\n"
                    "done\n";
        } else {
            body += "sleep " + std::to_string(seconds) + "\n";
        }
        body += "kill $pid\nwait $pid\n";
        run_under_xvfb(dir_, body);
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
