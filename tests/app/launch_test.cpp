// Aiming and launching end to end, frame by frame: the real program plays
// scripts on small fixture levels and on the shipped level 1, and the order
// in which balls leave is read from what each frame answered. An upward
// drag launching nothing, scripts/upward_drag.txt and level1_upward_drag.txt
// expect themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "app/app_support.hpp"

namespace bankshot::testing {
namespace {

using nlohmann::json;

RunResult play(const fs::path& content, int scene, const std::string& script, const TempDir& data) {
    return run_script_file(script, content, scene, data.path());
}

// The answers of every `count` command, in order.
std::vector<int> counts(const std::vector<json>& lines) {
    std::vector<int> out;
    for (auto& l : lines)
        if (l.contains("count")) out.push_back(l["count"].get<int>());
    return out;
}

void expect_straight_up_at_launch_speed(const json& ball) {
    ASSERT_TRUE(ball.contains("velocity")) << ball;
    const double vx = ball["velocity"][0].get<double>();
    const double vy = ball["velocity"][1].get<double>();
    EXPECT_NEAR(vx, 0.0, 1e-3) << ball;
    // 13 units per second at the spawn, less the gravity of at most two physics steps since.
    EXPECT_LE(vy, 13.0) << ball;
    EXPECT_GE(vy, 12.5) << ball;
}

TEST(Launch, ThreeBallsLeaveATenthOfASecondApart) {
    TempDir data;
    const RunResult r = play(app_fixture("launch"), 5, "three_balls.txt", data);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto lines = r.lines();
    const auto c = counts(lines);
    ASSERT_EQ(c.size(), 27u);
    EXPECT_EQ(c[0], 1) << "the first ball leaves in the first fixed step after the release";
    expect_straight_up_at_launch_speed(lines.at(5));

    // c[i] is the count i + 1 frames after the release frame.
    auto first_frame_with = [&](int n) {
        for (std::size_t i = 0; i < 26; ++i)
            if (c[i] >= n) return int(i) + 1;
        return -1;
    };
    const int second = first_frame_with(2);
    const int third = first_frame_with(3);
    ASSERT_GT(second, 0);
    ASSERT_GT(third, 0);
    // 0.1 s is 6 frames at 60 Hz; the fixed steps (50 Hz) may shift a copy by one.
    EXPECT_GE(second - 1, 5);
    EXPECT_LE(second - 1, 7);
    EXPECT_GE(third - second, 5);
    EXPECT_LE(third - second, 7);
    for (std::size_t i = 0; i < 26; ++i) EXPECT_LE(c[i], 3) << "frame " << i + 1;

    // All three scored, and one drag launched only once.
    EXPECT_EQ(c[26], 0);
    EXPECT_EQ(lines.back()["text"], "7");
}

TEST(Launch, ADragReleasedInFlightWaitsAndFiresWhenTheBallIsGone) {
    TempDir data;
    const RunResult r = play(app_fixture("launch"), 6, "pending_drag.txt", data);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto lines = r.lines();
    // Pairs of (balls in flight, goal's remaining count) a frame apart after the second drag.
    std::vector<std::pair<int, std::string>> frames;
    int in_flight = -1;
    for (std::size_t i = 4; i < lines.size(); ++i) {
        if (lines[i].contains("count")) in_flight = lines[i]["count"].get<int>();
        if (lines[i].contains("text")) frames.emplace_back(in_flight, lines[i]["text"].get<std::string>());
    }
    ASSERT_EQ(frames.size(), 151u);
    EXPECT_EQ(lines.at(2)["count"], 1);

    // The first ball was still flying when the second drag ended.
    ASSERT_EQ(frames.front(), std::make_pair(1, std::string("10")));
    std::size_t scored = 0;
    while (scored < frames.size() && frames[scored].second == "10") {
        EXPECT_EQ(frames[scored].first, 1) << "frame " << scored << ": the pending drag fired in flight";
        ++scored;
    }
    ASSERT_LT(scored, frames.size()) << "the first ball never reached the goal";
    // Within a few frames of the first ball's end the pending drag launches the second.
    std::size_t relaunch = scored;
    while (relaunch < frames.size() && frames[relaunch].first == 0) ++relaunch;
    ASSERT_LT(relaunch, frames.size()) << "the pending drag never fired";
    EXPECT_LE(relaunch - scored, 3u);
    for (auto& f : frames) EXPECT_LE(f.first, 1);

    // The second ball scores too, and nothing fires after it: one launch per drag.
    EXPECT_EQ(frames.back(), std::make_pair(0, std::string("8")));
    EXPECT_EQ(lines.back()["text"], "8");
    EXPECT_EQ(lines[lines.size() - 2]["count"], 0);
}

// What the level shows and saves on the way, scripts/level1_straight_down.txt
// expects; here, the ball's speed within what two physics steps take off it,
// and how the numbers are written.
TEST(ShippedLevel1, ADragStraightDownLaunchesOneBallStraightUpAtLaunchSpeed) {
    TempDir data;
    const RunResult r = play(BANKSHOT_CONTENT_DIR, 5, "level1_straight_down.txt", data);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const auto lines = r.lines();
    const auto ball = std::find_if(lines.begin(), lines.end(), [](const json& l) { return l.contains("velocity"); });
    ASSERT_NE(ball, lines.end()) << r.out;
    EXPECT_EQ((*ball)["name"], "ballbrefab(Clone)");
    expect_straight_up_at_launch_speed(*ball);
    // Floats print rounded to 4 decimals: "velocity":[0,12.6076].
    const auto at = r.out.find("\"velocity\":[");
    ASSERT_NE(at, std::string::npos);
    const std::string numbers = r.out.substr(at + 12, r.out.find(']', at) - at - 12);
    for (std::size_t dot = numbers.find('.'); dot != std::string::npos; dot = numbers.find('.', dot + 1)) {
        std::size_t digits = 0;
        while (dot + 1 + digits < numbers.size() && std::isdigit(static_cast<unsigned char>(numbers[dot + 1 + digits])))
            ++digits;
        EXPECT_LE(digits, 4u) << numbers;
    }
}

}  // namespace
}  // namespace bankshot::testing
