// The frame loop and the object model: order of calls, lifecycle, hidden
// objects, destruction, strong references, sequences, time scale, loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "platform/scene_loading.hpp"
#include "scene/node.hpp"
#include "support/engine_probe.hpp"
#include "support/harness.hpp"

namespace bankshot::testing {
namespace {

constexpr double kStep = 0.02;

std::vector<std::string>& journal() { return EngineProbe::journal; }

// Entries of the journal that start with one of the given ids.
std::vector<std::string> of(const std::vector<std::string>& ids) {
    std::vector<std::string> out;
    for (auto& line : journal())
        for (auto& id : ids)
            if (line.rfind(id + " ", 0) == 0) out.push_back(line);
    return out;
}

class LoopTest : public ::testing::Test {
protected:
    Harness h{BANKSHOT_TEST_DATA_DIR "/engine"};
};

TEST_F(LoopTest, CreatedOnLoadThenStartedBeforeTheFirstFixedStepAndFrame) {
    h.load(0);
    EXPECT_EQ(of({"A"}), (std::vector<std::string>{"A created"}));
    h.engine().frame(kStep);
    EXPECT_EQ(of({"A"}), (std::vector<std::string>{"A created", "A start", "A fixed", "A update"}));
    // A frame shorter than the fixed step runs no fixed step.
    journal().clear();
    h.engine().frame(0.01);
    EXPECT_EQ(of({"A"}), (std::vector<std::string>{"A update"}));
}

// The engine calls only what a class has of its own, found when the class
// is registered: calls that come from a base class count as its own, and
// an object whose behaviours differ gets each call for the one that has it.
TEST_F(LoopTest, EachBehaviourGetsTheCallsItHasOwnOrInherited) {
    h.load(0);
    h.engine().frame(kStep);
    EXPECT_EQ(of({"Heir"}), (std::vector<std::string>{"Heir created", "Heir start", "Heir fixed", "Heir update"}));
    EXPECT_EQ(of({"M1", "M2"}),
              (std::vector<std::string>{"M2 created", "M2 start", "M2 fixed", "M1 update", "M2 update"}));
}

TEST_F(LoopTest, HiddenObjectsAndChildrenOfHiddenParentsGetNoCallsAndNoPhysics) {
    h.load(0);
    h.run_for(0.5);
    EXPECT_TRUE(of({"Hidden", "Child"}).empty());
    EXPECT_FALSE(h.find("Hidden").exists());
    EXPECT_FALSE(h.find("Child").exists());
    EXPECT_TRUE(h.engine().objects().tagged("probe").empty());

    // Shown: created at once, started before the next step, and its body
    // takes part in physics again from where it was.
    auto* a = h.behaviour<EngineProbe>("A");
    ASSERT_NE(a, nullptr);
    a->ref.set_active(true);
    EXPECT_EQ(of({"Child"}), (std::vector<std::string>{"Child created"}));
    Object child = h.find("Child");
    ASSERT_TRUE(child.exists());
    EXPECT_FLOAT_EQ(child.position().y, 3.0f);
    h.engine().frame(kStep);
    EXPECT_EQ(of({"Child"}), (std::vector<std::string>{"Child created", "Child start", "Child fixed", "Child update"}));
    h.run_for(0.5);
    EXPECT_LT(child.position().y, 2.0f);

    // Hidden again: calls stop and the body stands still.
    a->ref.set_active(false);
    const float y = child.position().y;
    journal().clear();
    h.run_for(0.5);
    EXPECT_TRUE(of({"Child"}).empty());
    EXPECT_FLOAT_EQ(child.position().y, y);
    EXPECT_EQ(h.engine().objects().tagged("probe").size(), 0u);
}

TEST_F(LoopTest, ABehaviourThatHidesItsObjectWhenCreatedDoesNotCutOffTheOthers) {
    h.load(0);
    // Every behaviour of the object is created; the hidden object's child is not.
    EXPECT_EQ(of({"Shy1", "Shy2", "ShyChild"}), (std::vector<std::string>{"Shy1 created", "Shy2 created"}));
    h.frames(3);
    EXPECT_EQ(of({"Shy1", "Shy2", "ShyChild"}).size(), 2u);

    Object shy = h.engine().objects().at("Shy");
    ASSERT_TRUE(shy.exists());
    EXPECT_FALSE(shy.active_self());
    journal().clear();
    shy.set_active(true);
    h.engine().frame(kStep);
    for (const char* id : {"Shy1", "Shy2"})
        EXPECT_EQ(of({id}), (std::vector<std::string>{std::string(id) + " start", std::string(id) + " fixed",
                                                     std::string(id) + " update"}));
    EXPECT_EQ(of({"ShyChild"}), (std::vector<std::string>{"ShyChild created", "ShyChild start", "ShyChild fixed",
                                                         "ShyChild update"}));
}

TEST_F(LoopTest, HidingAnObjectStopsItsCallsButNotItsSequences) {
    h.load(4);
    h.run_for(0.1);
    Object timer = h.find("Timer");
    timer.set_active(false);
    journal().clear();
    // The 0.5 s wait ends while the object is hidden, and the sequence goes on then.
    h.run_for(0.5);
    EXPECT_EQ(journal(), (std::vector<std::string>{"Timer seq resumed, victim exists=0"}));
    // Shown again, it gets its calls back and nothing owed runs a second time.
    journal().clear();
    timer.set_active(true);
    h.run_for(0.5);
    EXPECT_FALSE(contains(journal(), "Timer seq resumed, victim exists=0"));
    EXPECT_TRUE(contains(journal(), "Timer update"));
}

TEST_F(LoopTest, FrameOrderIsFixedStepsPhysicsCollisionsUpdatesSequencesThenDestruction) {
    h.load(1);
    journal().clear();
    h.engine().frame(kStep);
    // The ball touches the floor in the first step; both hear of it after the
    // step, before any per-frame update. The sequence's first step ran in start().
    auto seen = of({"Ball", "Floor"});
    ASSERT_EQ(seen.size(), 9u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5),
              (std::vector<std::string>{"Floor start", "Ball start", "Ball seq begin", "Floor fixed", "Ball fixed"}));
    // Both objects hear of the contact, in either order, before the updates.
    std::vector<std::string> hits(seen.begin() + 5, seen.begin() + 7);
    std::sort(hits.begin(), hits.end());
    EXPECT_EQ(hits, (std::vector<std::string>{"Ball hit Floor", "Floor hit Ball"}));
    EXPECT_EQ(std::vector<std::string>(seen.begin() + 7, seen.end()),
              (std::vector<std::string>{"Floor update", "Ball update"}));
    journal().clear();
    // Second frame: the wait (0.01 s) has ended; the delayed destroy
    // (0.015 s) is due too, but destruction comes after the resume phase.
    h.engine().frame(kStep);
    EXPECT_EQ(of({"Ball", "Floor"}),
              (std::vector<std::string>{"Floor fixed", "Ball fixed", "Floor update", "Ball update",
                                        "Ball seq resumed, victim exists=1"}));
    EXPECT_FALSE(h.find("Doomed").exists());
}

TEST_F(LoopTest, ASequenceNeverResumesInTheFrameItBeganWaiting) {
    h.load(3);
    // The ticker begins in start(), early in frame 1, with a zero wait.
    h.engine().frame(kStep);
    EXPECT_FALSE(contains(journal(), "Other tick"));
    h.engine().frame(kStep);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "Other tick"), 1);
    // Frames go on at a standstill clock too: a zero wait still ends a frame later.
    auto* other = h.behaviour<EngineProbe>("Other");
    ASSERT_NE(other, nullptr);
    other->begin([](EngineProbe* p) -> Sequence {
        p->note("zero begin");
        co_await wait(0.0f);
        p->note("zero resumed");
    }(other));
    EXPECT_EQ(journal().back(), "Other zero begin");
    h.engine().frame(0.0);
    EXPECT_TRUE(contains(journal(), "Other zero resumed"));
}

TEST_F(LoopTest, RequestedSceneLoadComesLastInTheFrame) {
    h.load(1);
    h.engine().frame(kStep);
    h.world().scenes().load(3);
    EXPECT_EQ(h.engine().scenes().current().index, 1);  // not before the end of the frame
    journal().clear();
    h.engine().frame(kStep);
    // The old scene's sequence still resumed in that frame, then the load came.
    EXPECT_TRUE(contains(journal(), "Ball seq resumed, victim exists=1"));
    EXPECT_EQ(h.engine().scenes().current().index, 3);
    EXPECT_EQ(journal().back(), "Other created");
}

TEST_F(LoopTest, ADestroyedObjectIsGoneAtOnceForTheGame) {
    h.load(2);
    Object victim = h.find("Victim");
    Object child = h.find("VictimChild");
    Ref<EngineProbe> probe = victim.get<EngineProbe>();
    ASSERT_TRUE(probe);
    h.engine().frame(kStep);
    // Inside the killer's update, right after destroy(): no handle reads it.
    EXPECT_TRUE(contains(journal(), "Killer victim exists=0 found=0 tagged=0 ref=0 body=0"));
    // The victim and its child, later in scene order, got no update that frame.
    EXPECT_FALSE(contains(journal(), "Victim update"));
    EXPECT_FALSE(contains(journal(), "VictimChild update"));
    EXPECT_FALSE(victim.exists());
    EXPECT_FALSE(child.exists());
    EXPECT_FALSE(probe);
    EXPECT_EQ(probe.get(), nullptr);
    // Its ticking sequence ended with it; memory is reclaimed, handles stay safe.
    const int ended = EngineProbe::sequences_ended;
    EXPECT_GE(ended, 1);
    journal().clear();
    h.frames(5);
    EXPECT_TRUE(of({"Victim", "VictimChild"}).empty());
    EXPECT_EQ(victim.name(), "");
    EXPECT_EQ(victim.position(), Vec3{});
    victim.set_position({1, 1, 0});
    victim.set_active(true);
    victim.body().set_velocity({1, 0});
    EXPECT_FALSE(victim.body().exists());
    EXPECT_TRUE(detail::Access::node(victim).expired());
}

TEST_F(LoopTest, ARemovedBehaviourGetsNoMoreCallsAndItsSequencesEnd) {
    h.load(2);
    h.frames(2);  // removes itself in its second update
    journal().clear();
    h.frames(5);
    EXPECT_TRUE(of({"Quitter"}).empty());
    // The other behaviour on the same object carries on.
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "Stayer update"), 5);
    EXPECT_EQ(EngineProbe::sequences_ended, 2);  // the victim's and the quitter's tickers
    EXPECT_EQ(h.find("Quitter").behaviours().size(), 1u);
}

TEST_F(LoopTest, StrongReferenceKeepsABehaviourUsableAfterItsSceneHasGone) {
    h.load(2);
    h.frames(2);
    ASSERT_TRUE(EngineKeeper::kept);
    EXPECT_TRUE(EngineKeeper::kept->exists());
    h.load(3);
    h.frames(3);
    EngineKeeper* keeper = EngineKeeper::kept.get();
    EXPECT_FALSE(keeper->exists());
    EXPECT_FALSE(keeper->object().exists());
    EXPECT_EQ(keeper->object().name(), "");
    // It still reaches the world: the clock and searches of the new scene.
    EXPECT_EQ(keeper->look(), "other=1");
    EXPECT_NEAR(keeper->clock(), 0.05, 1e-9);
    // But it owns nothing there any more: a sequence it begins does not run.
    bool ran = false;
    auto id = keeper->try_sequence([](bool* r) -> Sequence {
        *r = true;
        co_return;
    }(&ran));
    EXPECT_FALSE(id);
    EXPECT_FALSE(ran);
}

TEST(StrongReference, ReadsEmptyOnceItsEngineHasGone) {
    {
        Harness first{BANKSHOT_TEST_DATA_DIR "/engine"};
        first.load(2);
        first.frames(2);
        ASSERT_TRUE(EngineKeeper::kept);
    }
    // The behaviour's world went with its engine: nothing may reach it now,
    // least of all a later engine in the same process.
    EXPECT_FALSE(EngineKeeper::kept);
    EXPECT_EQ(EngineKeeper::kept.get(), nullptr);
}

TEST_F(LoopTest, ASequenceBelongsToTheBehaviourWhoseCoroutineItIsNotToItsStarter) {
    h.load(2);
    h.frames(1);
    auto* killer = h.behaviour<EngineProbe>("Killer");
    auto* quitter = h.behaviour<EngineProbe>("Quitter");
    ASSERT_TRUE(killer && quitter);
    quitter->begin(killer->ticking());
    World& world = h.engine().world();
    world.destroy(h.find("Quitter"), 0.0f);
    journal().clear();
    h.frames(2);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "Killer tick"), 2) << "its starter's end is not its end";

    const int ended = EngineProbe::sequences_ended;
    world.destroy(h.find("Killer"), 0.0f);
    EXPECT_EQ(EngineProbe::sequences_ended, ended + 1) << "its owner's end is";
    journal().clear();
    h.frames(2);
    EXPECT_FALSE(contains(journal(), "Killer tick"));
}

TEST_F(LoopTest, SequencesWaitInScaledTime) {
    h.load(4);
    h.world().time().set_time_scale(0.5f);
    // seq_wait 0.5 scaled seconds = 1 real second at half speed.
    h.run_for(0.9);
    EXPECT_FALSE(contains(journal(), "Timer seq resumed, victim exists=0"));
    h.run_for(0.2);
    EXPECT_TRUE(contains(journal(), "Timer seq resumed, victim exists=0"));
    EXPECT_NEAR(h.world().time().time(), 0.55, 0.02);
}

// An idle window sleeps until this: waking late would delay a sequence or an
// ad, so it must be the first thing due, in real seconds at any time scale.
TEST_F(LoopTest, TheNextChangeDueIsTheFirstWaitDestroyOrAdInRealTime) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    h.load(4);
    h.frames(6);  // the timer waits 0.5 scaled seconds from its start
    const double left = h.engine().seconds_to_next_change();
    EXPECT_NEAR(left, 0.5 - h.world().time().time(), 1.0 / 60.0 + 1e-6);
    h.world().time().set_time_scale(0.5f);
    EXPECT_NEAR(h.engine().seconds_to_next_change(), 2.0 * left, 1e-6);
    h.world().destroy(h.find("Faller"), 0.1f);
    EXPECT_NEAR(h.engine().seconds_to_next_change(), 0.2, 2e-3);
    h.world().time().set_time_scale(0.0f);  // nothing scaled moves
    EXPECT_EQ(h.engine().seconds_to_next_change(), kNever);
    h.world().time().set_time_scale(1.0f);
    h.run_for(0.6);
    ASSERT_TRUE(contains(journal(), "Timer seq resumed, victim exists=0"));
    EXPECT_EQ(h.engine().seconds_to_next_change(), kNever);

    auto ad = h.world().primary_ads().create_interstitial("test-unit");
    ad->load({});
    h.run_for(0.25);
    EXPECT_NEAR(h.engine().seconds_to_next_change(), 0.75, 0.02);  // the load's own delay, unscaled
    h.run_for(1.0);
    ASSERT_TRUE(ad->is_loaded());
    ad->show();
    h.frames(1);
    EXPECT_EQ(h.engine().seconds_to_next_change(), 0.0);  // its countdown runs on screen
}

TEST_F(LoopTest, AtTimeScaleZeroFramesAndPressesGoOnButNothingElseMoves) {
    h.load(4);
    h.frames(3);
    auto* timer = h.behaviour<EngineProbe>("Timer");
    ASSERT_NE(timer, nullptr);
    h.world().time().set_time_scale(0.0f);
    const int fixed = timer->fixed_updates, updates = timer->updates;
    const Vec3 faller = h.find("Faller").position();
    const double clock = h.world().time().time();
    h.run_for(2.0);
    EXPECT_EQ(timer->fixed_updates, fixed);
    EXPECT_EQ(timer->updates, updates + 120);
    EXPECT_EQ(h.find("Faller").position(), faller);
    EXPECT_EQ(h.world().time().time(), clock);
    EXPECT_EQ(h.world().time().delta_time(), 0.0f);
    EXPECT_FALSE(contains(journal(), "Timer seq resumed, victim exists=0"));
    h.press("EngineProbe.poke");
    EXPECT_TRUE(contains(journal(), "Timer poke"));
    // Back to normal speed, everything resumes from where it stood.
    h.world().time().set_time_scale(1.0f);
    h.run_for(0.6);
    EXPECT_TRUE(contains(journal(), "Timer seq resumed, victim exists=0"));
    EXPECT_LT(h.find("Faller").position().y, faller.y);
}

TEST_F(LoopTest, LoadingASceneEndsTheOldScenesObjectsAndSequencesAndResetsTimeScale) {
    h.load(2);
    h.frames(1);
    Object quitter = h.find("Quitter");
    ASSERT_TRUE(quitter.exists());
    h.world().time().set_time_scale(0.0f);
    const int ended = EngineProbe::sequences_ended;
    h.world().scenes().load(3);
    h.frames(1);
    EXPECT_EQ(h.engine().scenes().current().index, 3);
    EXPECT_EQ(h.engine().scenes().current().name, "Second");
    EXPECT_EQ(h.world().time().time_scale(), 1.0f);
    EXPECT_EQ(h.engine().scenes().current().time_scale, 1.0f);
    EXPECT_FALSE(quitter.exists());
    EXPECT_GT(EngineProbe::sequences_ended, ended);  // the quitter's ticker ended with its scene
    journal().clear();
    h.frames(2);
    EXPECT_TRUE(of({"Quitter", "Stayer", "Killer"}).empty());
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "Other update"), 2);
}

TEST_F(LoopTest, MissingScenesAreRefusedAndTheCurrentOneStays) {
    h.load(3);
    std::string error;
    EXPECT_FALSE(h.engine().scenes().load(42, &error));
    EXPECT_EQ(error, "Scene 42 does not exist");
    EXPECT_FALSE(h.engine().scenes().load("Level 99", &error));
    EXPECT_EQ(error, "Scene Level 99 does not exist");
    h.log_lines();
    h.world().scenes().load(42);
    h.world().scenes().load("Nowhere");
    h.frames(1);
    EXPECT_EQ(h.engine().scenes().current().index, 3);
    auto lines = h.log_lines();
    EXPECT_TRUE(contains(lines, "Scene 42 does not exist"));
    EXPECT_TRUE(contains(lines, "Scene Nowhere does not exist"));
    EXPECT_TRUE(h.engine().scenes().load("Timing", &error));
    EXPECT_EQ(h.engine().scenes().current().index, 4);
}

TEST_F(LoopTest, SpawnedCopyIsNamedAfterTheTemplateAtThePositionWithNoRotation) {
    h.load(4);
    h.frames(1);
    auto* timer = h.behaviour<EngineProbe>("Timer");
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->spawner.exists());
    EXPECT_EQ(timer->spawner.name(), "Ball");
    // Asked for before it exists, as the launcher asks on every step: the
    // copy is found as soon as it is there.
    EXPECT_FALSE(h.find("Ball(Clone)").exists());
    journal().clear();
    Object copy = timer->spawn_copy({1.0f, 2.0f, 0.0f});
    // created() ran inside spawn().
    EXPECT_EQ(journal(), (std::vector<std::string>{"Clone created"}));
    EXPECT_EQ(copy.name(), "Ball(Clone)");
    EXPECT_EQ(copy.position(), (Vec3{1.0f, 2.0f, 0.0f}));
    EXPECT_EQ(copy.rotation(), 0.0f);
    EXPECT_EQ(h.find("Ball(Clone)"), copy);
    EXPECT_FALSE(h.find("Ball").exists());  // the template itself is not in the scene
    // References inside a template point into the copy.
    auto* probe = copy.get<EngineProbe>().get();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->ref.parent(), copy);
    EXPECT_EQ(probe->ref.position(), (Vec3{1.5f, 2.0f, 0.0f}));
    h.engine().frame(kStep);
    EXPECT_EQ(of({"Clone"}), (std::vector<std::string>{"Clone created", "Clone start", "Clone fixed", "Clone update"}));
}

TEST_F(LoopTest, DestroyAfterADelayCountsScaledTime) {
    h.load(4);
    Object faller = h.find("Faller");
    h.world().time().set_time_scale(0.5f);
    h.world().destroy(faller, 1.0f);
    h.run_for(1.9);
    EXPECT_TRUE(faller.exists());
    h.run_for(0.2);
    EXPECT_FALSE(faller.exists());
}

TEST_F(LoopTest, AScheduledDestroyIsDroppedByASceneLoad) {
    h.load(4);
    h.world().destroy(h.find("Faller"), 0.5f);
    h.load(4);
    Object fresh = h.find("Faller");
    h.run_for(1.0);
    EXPECT_TRUE(fresh.exists());
}

TEST_F(LoopTest, ASequenceMayStopItselfAndDestroyItsOwnObject) {
    h.load(3);
    h.frames(1);
    auto* other = h.behaviour<EngineProbe>("Other");
    ASSERT_NE(other, nullptr);
    other->begin([](EngineProbe* p) -> Sequence {
        p->note("self begin");
        co_await wait(0.0f);
        p->the_world().destroy(p->object(), 0.0f);
        p->note("self after destroy");  // runs on until its next wait
        co_await wait(0.0f);
        p->note("self never");
    }(other));
    h.frames(3);
    EXPECT_TRUE(contains(journal(), "Other self after destroy"));
    EXPECT_FALSE(contains(journal(), "Other self never"));
    EXPECT_FALSE(h.find("Other").exists());
}

}  // namespace
}  // namespace bankshot::testing
