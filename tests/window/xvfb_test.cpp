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
            body += "drag_down\n"
                    "wait_for_event 'Level_(Completed|Lose)1' " + std::to_string(seconds * 4) + "\n";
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
