// Lasers: the blink-beam-close cycle, restarts, losses and the burning beam.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "play/Laser.hpp"
#include "play/Floor.hpp"
#include "platform/animation.hpp"
#include "support/harness.hpp"

namespace bankshot::game {
namespace {

using bankshot::testing::Harness;

constexpr int kLaserScene = 10;      // LaserA alone, blink time 0.5, and a ball above its beam
constexpr int kTwoLaserScene = 11;   // LaserA (0.5) and LaserB (0.25)

// Waits end on frame boundaries, so each switch may come up to a couple of frames late.
constexpr double kTolerance = 0.05;

std::filesystem::path content() { return std::filesystem::path(BANKSHOT_TEST_DATA_DIR) / "hazards"; }

struct Edge {
    double t;  // seconds after the reference time
    bool on;
};

std::ostream& operator<<(std::ostream& os, const Edge& e) { return os << (e.on ? "on@" : "off@") << e.t; }

// Samples objects' active flags once a frame and keeps the moments they change.
class Recorder {
public:
    Recorder(Harness& h, std::vector<Object> objects) : h_(h), objects_(std::move(objects)) {
        for (auto& o : objects_) last_.push_back(o.active_self());
        edges_.resize(objects_.size());
    }
    void set_origin(double t) { origin_ = t; }
    double now() { return h_.world().time().time() - origin_; }
    void run_until(double t) {
        while (now() + 1e-9 < t) {
            h_.frames(1);
            for (std::size_t i = 0; i < objects_.size(); ++i) {
                const bool on = objects_[i].active_self();
                if (on != last_[i]) edges_[i].push_back({now(), on});
                last_[i] = on;
            }
        }
    }
    std::vector<Edge> edges(std::size_t i) const { return edges_[i]; }
    void clear() {
        for (auto& e : edges_) e.clear();
    }

private:
    Harness& h_;
    std::vector<Object> objects_;
    std::vector<bool> last_;
    std::vector<std::vector<Edge>> edges_;
    double origin_ = 0.0;
};

void expect_edges(const std::vector<Edge>& actual, const std::vector<Edge>& expected, const std::string& what) {
    SCOPED_TRACE(what + ": got " + ::testing::PrintToString(actual));
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].on, expected[i].on) << "switch " << i;
        EXPECT_NEAR(actual[i].t, expected[i].t, kTolerance) << "switch " << i;
    }
}

// The switches of one laser's effects and beam over whole cycles, from a cycle begun at 0.
std::vector<Edge> beam_switches(double w, int cycles) {
    const double period = 8 * w + 7;
    std::vector<Edge> out;
    for (int k = 0; k < cycles; ++k) {
        out.push_back({k * period + 7 * w, true});
        out.push_back({(k + 1) * period, false});
    }
    return out;
}
std::vector<Edge> effect_switches(double w, int cycles) {
    const double period = 8 * w + 7;
    std::vector<Edge> out;
    for (int k = 0; k < cycles; ++k)
        for (int step = 1; step <= 8; ++step) out.push_back({k * period + step * w, step % 2 == 1});
    return out;
}

struct Lasers {
    Laser* a = nullptr;
    Laser* b = nullptr;
};

// Loads a laser scene and runs its first frame, in which the lasers start.
Lasers start(Harness& h, int scene) {
    h.load(scene);
    h.frames(1);
    Lasers l{h.behaviour<Laser>("LaserA"), h.behaviour<Laser>("LaserB")};
    EXPECT_NE(l.a, nullptr);
    return l;
}

TEST(LaserTest, CyclesBlinkBeamAndCloseForEverAtItsOwnPace) {
    Harness h{content()};
    Lasers l = start(h, kTwoLaserScene);
    ASSERT_TRUE(l.a && l.b);
    Recorder rec(h, {l.a->beam, l.a->warning_effect_1, l.a->warning_effect_2, l.b->beam, l.b->warning_effect_1});
    rec.set_origin(h.world().time().time());

    rec.run_until(8.9);
    EXPECT_NE(l.a->beam.animator().current_state(), "lasecloseanim");
    rec.run_until(9.2);
    EXPECT_EQ(l.a->beam.animator().current_state(), "lasecloseanim");
    rec.run_until(22.9);

    // blink time 0.5: beam on at 3.5 s, off at 11 s, every 11 s.
    // blink time 0.5: beam on at 3.5 s, off at 11 s, every 11 s; by 22.9 s the
    // third cycle has blinked once.
    std::vector<Edge> a_effects = effect_switches(0.5, 3);
    a_effects.resize(17);
    expect_edges(rec.edges(0), beam_switches(0.5, 2), "LaserA beam");
    expect_edges(rec.edges(1), a_effects, "LaserA ps1");
    expect_edges(rec.edges(2), a_effects, "LaserA ps2");
    // blink time 0.25: a 9 s cycle, its third beam on at 19.75 s.
    std::vector<Edge> b_beam = beam_switches(0.25, 3);
    b_beam.resize(5);
    expect_edges(rec.edges(3), b_beam, "LaserB beam");
    expect_edges(rec.edges(4), effect_switches(0.25, 3), "LaserB ps1");
}

TEST(LaserTest, RetriesRestartTheCycleAndOnlyOneCycleEverRuns) {
    Harness h{content()};
    Lasers l = start(h, kLaserScene);
    ASSERT_TRUE(l.a);
    Recorder rec(h, {l.a->beam, l.a->warning_effect_1});
    rec.set_origin(h.world().time().time());
    rec.run_until(5.0);
    ASSERT_TRUE(l.a->beam.active_self()) << "the beam phase should be on at 5 s";

    for (double at : {5.0, 5.3, 5.6}) {
        rec.run_until(at);
        Laser::shared.restart_all = true;
        rec.run_until(rec.now() + 0.001);
        EXPECT_FALSE(Laser::shared.restart_all);
        EXPECT_FALSE(l.a->beam.active_self()) << "retry at " << at << " hides the beam";
    }
    rec.clear();
    rec.set_origin(h.world().time().time());
    rec.run_until(11.9);
    // Any earlier cycle still running would switch the beam on before 3.5 s.
    expect_edges(rec.edges(0), beam_switches(0.5, 1), "beam after the last retry");
    std::vector<Edge> effects = effect_switches(0.5, 2);
    effects.resize(9);
    expect_edges(rec.edges(1), effects, "ps1 after the last retry");
}

TEST(LaserTest, ARetryLeavesShowingEffectsForTheNewCycleToHide) {
    Harness h{content()};
    Lasers l = start(h, kLaserScene);
    Recorder rec(h, {l.a->beam, l.a->warning_effect_1});
    rec.set_origin(h.world().time().time());
    rec.run_until(0.6);
    ASSERT_TRUE(l.a->warning_effect_1.active_self());
    Laser::shared.restart_all = true;
    rec.run_until(rec.now() + 0.001);
    EXPECT_TRUE(l.a->warning_effect_1.active_self());
    rec.clear();
    rec.set_origin(h.world().time().time());
    rec.run_until(3.9);
    // The new cycle's first show finds the first warning effect on already; its first hide is at 2w.
    expect_edges(rec.edges(1), {{1.0, false}, {1.5, true}, {2.0, false}, {2.5, true}, {3.0, false}, {3.5, true}},
                 "ps1");
    expect_edges(rec.edges(0), {{3.5, true}}, "beam");
}

TEST(LaserTest, ALossHidesTheBeamButTheCycleGoesOn) {
    struct Case {
        double raise_at;
        std::vector<Edge> beam_after;  // in cycle time
    };
    const Case cases[] = {
        {5.0, {{14.5, true}}},                             // in the beam phase
        {1.0, {{3.5, true}, {11.0, false}, {14.5, true}}},  // while blinking
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("loss at " + std::to_string(c.raise_at));
        Harness h{content()};
        Lasers l = start(h, kLaserScene);
        Recorder rec(h, {l.a->beam, l.a->warning_effect_1});
        rec.set_origin(h.world().time().time());
        rec.run_until(c.raise_at);
        Floor::shared.level_lost = true;
        rec.run_until(rec.now() + 0.001);
        EXPECT_FALSE(Floor::shared.level_lost);
        EXPECT_FALSE(l.a->beam.active_self());
        rec.clear();
        rec.run_until(15.0);
        expect_edges(rec.edges(0), c.beam_after, "beam");
    }
}

TEST(LaserTest, EachRaiseIsHandledByOneLaserAlone) {
    for (bool* flag : {&Laser::shared.restart_all, &Floor::shared.level_lost}) {
        SCOPED_TRACE(flag == &Laser::shared.restart_all ? "retry" : "lostthegame");
        Harness h{content()};
        Lasers l = start(h, kTwoLaserScene);
        ASSERT_TRUE(l.a && l.b);
        h.run_for(5.0);
        ASSERT_TRUE(l.a->beam.active_self() && l.b->beam.active_self()) << "both beams should be on at 5 s";
        *flag = true;
        h.frames(1);
        EXPECT_FALSE(*flag);
        EXPECT_NE(l.a->beam.active_self(), l.b->beam.active_self()) << "exactly one beam goes off";
    }
}

TEST(LaserTest, TheBeamBurnsAPlainBallOnlyWhileItIsOn) {
    struct Case {
        double launch_at;
        bool burnt;
    };
    for (const Case c : {Case{1.0, false}, Case{5.0, true}}) {
        SCOPED_TRACE("launched at " + std::to_string(c.launch_at));
        Harness h{content()};
        Lasers l = start(h, kLaserScene);
        h.run_for(c.launch_at);
        ASSERT_EQ(l.a->beam.active_self(), c.burnt);
        Object probe = h.find("Probe");
        ASSERT_TRUE(probe.exists());
        probe.body().set_velocity({0.0f, -4.0f});
        h.run_for(0.6);
        EXPECT_EQ(!probe.exists(), c.burnt);
        EXPECT_EQ(Floor::shared.lava_loss_pending, c.burnt);
        if (!c.burnt) {
            EXPECT_LT(probe.position().y, -1.0f) << "passes where the beam would be";
        }
    }
}

}  // namespace
}  // namespace bankshot::game
