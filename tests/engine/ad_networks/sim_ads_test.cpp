/*
 * Drives a pair of simulated ad networks through loading, showing and ending ads, and checks which
 * events reach the game and when. The clock moves through update alone, and what the networks
 * raise waits in the queue until a drain runs the connected handlers. Most tests therefore go the
 * same way: load, step past the delay of one second, show, end the ad through SimulatedAds, drain,
 * then compare the recorded strings. The others cover banners that outlive their handle, an end
 * called from a second thread, and settings with no fill or a longer delay.
 */
#include "engine/sim_ads.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.hpp"
#include "engine/main_thread_queue.hpp"

namespace bankshot::engine {
namespace {

class SimAdsTest : public ::testing::Test {
protected:
    // Takes settings so that a derived fixture can start the networks differently; with none given
    // the defaults apply, which fill both networks after one second.
    explicit SimAdsTest(AdSettings settings = {}) : ads(settings, log, queue) {}

    // One frame as the engine runs it: the clock moves, then the queue drains.
    void step(double seconds) {
        // In this order an event that falls due in update reaches its handlers within the same
        // step. Tests that need to see the gap between the two call update and drain themselves.
        ads.update(seconds);
        queue.drain();
    }

    // Records every event of the shared rewarded video, in order.
    void watch_rewarded() {
        auto& v = ads.primary().rewarded_video();
        v.loaded.connect([this] { seen.push_back("loaded"); });
        v.failed_to_load.connect([this](const std::string& m) { seen.push_back("failed:" + m); });
        v.rewarded.connect([this](const Reward& r) {
            // The cast drops any fraction before the text is made, so the amount reads as "10" in
            // "rewarded:coins:10".
            seen.push_back("rewarded:" + r.type + ":" + std::to_string(int(r.amount)));
        });
        v.closed.connect([this] { seen.push_back("closed"); });
    }

    // Records the results of the secondary network in the same list, with the placement between
    // the colons: an empty placement that is finished gives "finished::Finished".
    void watch_secondary() {
        ads.secondary().finished.connect([this](const std::string& placement, ShowResult r) {
            // Indexed by the value of the ShowResult, so the names must stand in the order of its
            // enumerators, and a result past the third would read beyond the array.
            const char* names[] = {"Finished", "Skipped", "Failed"};
            seen.push_back("finished:" + placement + ":" + names[int(r)]);
        });
    }

    // Looks for the text anywhere within a line. Begin and end come from two calls of unread, so
    // it must hand out the same container both times and not use the lines up.
    bool logged(const std::string& part) const {
        return std::any_of(log.unread().begin(), log.unread().end(),
                           [&](const LogLine& l) { return l.text.find(part) != std::string::npos; });
    }

    // The log and the queue are passed to the constructor of the ads, so they are declared first:
    // members are built in this order and destroyed in reverse.
    EngineLog log;
    MainThreadQueue queue;
    SimulatedAds ads;
    // Filled by the handlers during a drain, in the order they run. Tests with several rounds
    // clear it between them.
    std::vector<std::string> seen;
};

TEST_F(SimAdsTest, RewardedLoadCompletesAfterTheDelayAndOnlyThroughTheQueue) {
    watch_rewarded();
    auto& video = ads.primary().rewarded_video();
    video.load(AdRequest{}, "unit");

    // 59 frames of a 60 Hz clock are short of the second.
    for (int i = 0; i < 59; ++i) step(1.0 / 60.0);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(video.is_loaded());

    // The sixtieth frame is split into its halves here: update completes the load, yet neither the
    // event nor is_loaded is looked for until the drain has run.
    ads.update(1.0 / 60.0);
    EXPECT_TRUE(seen.empty()) << "events wait for the queue";
    queue.drain();
    EXPECT_EQ(seen, std::vector<std::string>{"loaded"});
    EXPECT_TRUE(video.is_loaded());
}

// One way to end an ad, with what it should cause on either network. Both tests of endings run
// through the same table.
struct EndingCase {
    const char* name;
    // A pointer to member, called as (ads.*c.end)(&error), lets one loop body serve all four
    // endings.
    bool (SimulatedAds::*end)(std::string*);
    std::vector<std::string> rewarded_events;  // after "loaded"
    // Must match a name written by watch_secondary.
    const char* secondary_result;
};

// Of the four, finish alone earns the reward, and it comes before closed. The rewarded video
// closes alike after skip, close and fail; the secondary network tells a failure from a skip.
const EndingCase kEndings[] = {
    {"finish", &SimulatedAds::finish, {"rewarded:coins:10", "closed"}, "Finished"},
    {"skip", &SimulatedAds::skip, {"closed"}, "Skipped"},
    {"close", &SimulatedAds::close, {"closed"}, "Skipped"},
    {"fail", &SimulatedAds::fail, {"closed"}, "Failed"},
};

TEST_F(SimAdsTest, EachWayARewardedVideoEndsRaisesItsEvents) {
    auto& video = ads.primary().rewarded_video();
    watch_rewarded();
    for (const auto& c : kEndings) {
        SCOPED_TRACE(c.name);
        seen.clear();
        // The video is one shared object and the previous round used it up, so each round loads it
        // anew.
        video.load(AdRequest{}, "unit");
        step(1.0);
        ASSERT_TRUE(video.is_loaded());

        video.show();
        EXPECT_TRUE(ads.showing());
        EXPECT_FALSE(video.is_loaded()) << "a shown video is used up";
        const AdOverlay o = ads.overlay();
        EXPECT_EQ(o.network, "primary");
        EXPECT_EQ(o.format, "rewarded");
        EXPECT_DOUBLE_EQ(o.duration, 5.0);

        std::string error;
        ASSERT_TRUE((ads.*c.end)(&error));
        EXPECT_FALSE(ads.showing());
        queue.drain();
        // The list was cleared before the load, so "loaded" leads in each round. For finish the
        // whole list is loaded, rewarded:coins:10, closed.
        std::vector<std::string> want{"loaded"};
        want.insert(want.end(), c.rewarded_events.begin(), c.rewarded_events.end());
        EXPECT_EQ(seen, want);
    }
}

TEST_F(SimAdsTest, EachWayASecondaryAdEndsIsReportedWithItsPlacement) {
    watch_secondary();
    auto& net = ads.secondary();
    net.initialize("game", false);
    for (const auto& c : kEndings) {
        // The empty placement is the interstitial and the named one the rewarded video, as the
        // overlay's format shows below.
        for (const std::string placement : {"", "rewardedVideo"}) {
            SCOPED_TRACE(std::string(c.name) + " '" + placement + "'");
            seen.clear();
            step(1.0);  // ready at first, and again after the previous show
            ASSERT_TRUE(net.is_ready(placement));
            net.show(placement);
            ASSERT_TRUE(ads.showing());
            EXPECT_EQ(ads.overlay().network, "secondary");
            EXPECT_EQ(ads.overlay().format, placement.empty() ? "interstitial" : "rewarded");
            EXPECT_FALSE(net.is_ready(placement));

            // The message is optional: a null pointer is accepted where the caller does not want
            // the reason.
            ASSERT_TRUE((ads.*c.end)(nullptr));
            queue.drain();
            EXPECT_EQ(seen, std::vector<std::string>{"finished:" + placement + ":" + c.secondary_result});
        }
    }
}

TEST_F(SimAdsTest, SecondaryPlacementsBecomeReadyAfterInitAndReloadAfterAShow) {
    auto& net = ads.secondary();
    EXPECT_FALSE(net.is_ready());
    net.initialize("game", false);
    // Two halves make up the delay of one second, so the first must leave the placement unready
    // and the second must complete it.
    step(0.5);
    EXPECT_FALSE(net.is_ready());
    step(0.5);
    EXPECT_TRUE(net.is_ready());
    EXPECT_TRUE(net.is_ready("rewardedVideo"));
    EXPECT_FALSE(net.is_ready("elsewhere"));

    net.show("rewardedVideo");
    // No time passes between show and close, so the 0.9 s and 0.1 s below measure the reload
    // alone.
    ads.close(nullptr);
    queue.drain();
    EXPECT_FALSE(net.is_ready("rewardedVideo"));
    EXPECT_TRUE(net.is_ready()) << "the other placement is untouched";
    step(0.9);
    EXPECT_FALSE(net.is_ready("rewardedVideo"));
    step(0.1);
    EXPECT_TRUE(net.is_ready("rewardedVideo"));
}

TEST_F(SimAdsTest, InterstitialLoadsShowsOnceAndRaisesClosed) {
    auto ad = ads.primary().create_interstitial("unit");
    int closed = 0;
    ad->closed.connect([&] { ++closed; });

    ad->show();  // not loaded: nothing
    EXPECT_FALSE(ads.showing());

    ad->load(AdRequest{});
    step(1.0);
    ASSERT_TRUE(ad->is_loaded());
    ad->show();
    EXPECT_TRUE(ads.showing());
    EXPECT_EQ(ads.overlay().format, "interstitial");
    EXPECT_DOUBLE_EQ(ads.overlay().duration, 3.0);
    EXPECT_FALSE(ad->is_loaded());

    // Two of the three seconds have passed, so the ad is still up and closed has not been raised;
    // it takes the skip and a drain to raise it.
    step(2.0);
    EXPECT_NEAR(ads.overlay().elapsed, 2.0, 1e-9);
    EXPECT_EQ(closed, 0);
    ads.skip(nullptr);
    queue.drain();
    EXPECT_EQ(closed, 1);

    ad->show();  // used up
    EXPECT_FALSE(ads.showing());
}

TEST_F(SimAdsTest, AShownInterstitialDroppedByTheGameStillReportsClosed) {
    // Declared outside the block because the handler holds a reference to it and runs after the
    // block has ended.
    int closed = 0;
    {
        // The handle goes at the end of this block while the ad is on screen, so the networks must
        // keep the ad alive until its closed event has been delivered.
        auto ad = ads.primary().create_interstitial("unit");
        ad->closed.connect([&] { ++closed; });
        ad->load(AdRequest{});
        step(1.0);
        ad->show();
    }
    ads.finish(nullptr);
    queue.drain();
    EXPECT_EQ(closed, 1);
}

TEST_F(SimAdsTest, OnlyOneAdShowsAtATime) {
    watch_rewarded();
    auto ad = ads.primary().create_interstitial("unit");
    ad->load(AdRequest{});
    auto& video = ads.primary().rewarded_video();
    video.load(AdRequest{}, "unit");
    ads.secondary().initialize("game", false);
    // One step readies all three ads, so the two later shows are refused because an ad is up and
    // not because they are not loaded.
    step(1.0);

    ad->show();
    video.show();
    ads.secondary().show("rewardedVideo");
    EXPECT_EQ(ads.overlay().format, "interstitial");
    EXPECT_TRUE(video.is_loaded()) << "an ignored show does not use the video up";
    EXPECT_TRUE(ads.secondary().is_ready("rewardedVideo"));
    EXPECT_TRUE(logged("ignored"));

    // Ends the interstitial. Had the video been shown or put in line behind it, its own events
    // would turn up in the list.
    ads.finish(nullptr);
    queue.drain();
    EXPECT_EQ(seen, std::vector<std::string>{"loaded"}) << "the video never showed";
    EXPECT_FALSE(ads.showing());
}

TEST_F(SimAdsTest, EndingWithNothingShowingFailsWithAMessage) {
    for (auto end : {&SimulatedAds::finish, &SimulatedAds::skip, &SimulatedAds::close, &SimulatedAds::fail}) {
        std::string error;
        EXPECT_FALSE((ads.*end)(&error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(SimAdsTest, BannerIsVisibleOnlyWhenLoadedAndShown) {
    auto banner = ads.primary().create_banner("unit", BannerSize::Standard, BannerPosition::Bottom);
    banner->load(AdRequest{});
    // Asked for before the load is done, the show is remembered: the banner appears by itself once
    // the second has passed.
    banner->show();
    EXPECT_FALSE(banner->visible());
    EXPECT_FALSE(ads.overlay().banner_visible);
    step(1.0);
    EXPECT_TRUE(banner->visible());
    EXPECT_TRUE(ads.overlay().banner_visible);
    EXPECT_FALSE(ads.showing()) << "a banner is not a full-screen ad";

    banner->hide();
    EXPECT_FALSE(ads.overlay().banner_visible);
    // Hiding does not use up the load, so the banner returns at once without another one.
    banner->show();
    EXPECT_TRUE(ads.overlay().banner_visible);
    banner->destroy();
    EXPECT_FALSE(banner->visible());
    EXPECT_FALSE(ads.overlay().banner_visible);
}

// As with a real network, a shown view stays on screen until it is hidden or
// destroyed, whoever still holds it; the network keeps no more of the views
// the game has let go than the screen can show.
TEST_F(SimAdsTest, AShownBannerStaysUpAfterTheGameLetsGoOfIt) {
    // Each call gives a banner that is asked to show but still needs a second of clock to load.
    auto make = [&] {
        auto b = ads.primary().create_banner("unit", BannerSize::Standard, BannerPosition::Bottom);
        b->load(AdRequest{});
        b->show();
        return b;
    };
    // The returned handle dies with this statement, leaving a weak pointer that tells whether the
    // network still holds the view without keeping it alive.
    std::weak_ptr<BannerView> first = make();
    step(1.0);
    EXPECT_TRUE(ads.overlay().banner_visible) << "dropped by the game, loaded and shown all the same";

    auto second = make();
    step(0.5);
    EXPECT_TRUE(ads.overlay().banner_visible) << "the first shows while the second loads";
    step(0.5);
    second->hide();
    EXPECT_TRUE(ads.overlay().banner_visible) << "the first was never hidden";
    EXPECT_FALSE(first.expired());

    std::weak_ptr<BannerView> dropped = second;
    second->show();
    second.reset();
    // Gives the network a turn in which to let go of the surplus view. The one shown last is kept,
    // the older one goes.
    step(0.1);
    EXPECT_TRUE(first.expired()) << "of two loaded views nobody holds, one is kept";
    EXPECT_FALSE(dropped.expired());

    // A view that is hidden, or whose load found no fill, can never show again.
    auto hidden = make();
    step(1.0);
    hidden->hide();
    std::weak_ptr<BannerView> gone = hidden;
    hidden.reset();
    // Comes after the hidden banner has loaded, since settings act on loads started later: only
    // the banner made next finds no fill.
    ads.set_settings(AdSettings::parse("primary=nofill", AdSettings{}, nullptr).value());
    std::weak_ptr<BannerView> unfilled = make();
    step(1.0);
    step(0.1);  // the no-fill answer is drained after the network's turn
    EXPECT_TRUE(gone.expired());
    EXPECT_TRUE(unfilled.expired());
    EXPECT_TRUE(ads.overlay().banner_visible) << "the last loaded one still shows";
}

TEST_F(SimAdsTest, EventsRaisedOnAnotherThreadRunOnTheDrainingThread) {
    auto& video = ads.primary().rewarded_video();
    video.load(AdRequest{}, "unit");
    step(1.0);
    video.show();

    std::vector<std::thread::id> ran_on;
    video.rewarded.connect([&](const Reward&) { ran_on.push_back(std::this_thread::get_id()); });
    video.closed.connect([&] { ran_on.push_back(std::this_thread::get_id()); });

    const std::size_t lines_before = log.unread().size();
    bool ended = false;
    // The join comes before ended is read, so the two threads never touch it at the same time.
    std::thread backend([&] { ended = ads.finish(nullptr); });
    backend.join();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(ran_on.empty()) << "nothing runs before the drain";
    EXPECT_EQ(log.unread().size(), lines_before) << "the log is the game thread's too";

    queue.drain();
    EXPECT_TRUE(logged("primary rewarded finished"));
    ASSERT_EQ(ran_on.size(), 2u);
    EXPECT_EQ(ran_on[0], std::this_thread::get_id());
    EXPECT_EQ(ran_on[1], std::this_thread::get_id());
}

// The same fixture with fill turned off for both networks and the delay left at one second.
class NoFillTest : public SimAdsTest {
protected:
    NoFillTest() : SimAdsTest(AdSettings{false, false, 1.0}) {}
};

TEST_F(NoFillTest, NothingLoadsAndTheRewardedVideoSaysWhy) {
    watch_rewarded();
    auto ad = ads.primary().create_interstitial("unit");
    ad->load(AdRequest{});
    ads.primary().rewarded_video().load(AdRequest{}, "unit");
    ads.secondary().initialize("game", false);
    // Five times the delay, so what is still missing afterwards was refused and is not merely
    // late.
    step(5.0);

    EXPECT_EQ(seen, std::vector<std::string>{"failed:No fill"});
    EXPECT_FALSE(ad->is_loaded());
    EXPECT_FALSE(ads.primary().rewarded_video().is_loaded());
    EXPECT_FALSE(ads.secondary().is_ready());
    EXPECT_FALSE(ads.secondary().is_ready("rewardedVideo"));
}

TEST_F(SimAdsTest, SettingsApplyToLoadsStartedAfterTheChange) {
    watch_rewarded();
    auto& video = ads.primary().rewarded_video();
    video.load(AdRequest{}, "unit");  // started with fill and a 1 s delay
    // The load above is already under way and keeps its fill and its one second; the next load
    // gets no fill after three.
    ads.set_settings(AdSettings{false, true, 3.0});
    EXPECT_FALSE(ads.settings().primary_fill);
    step(1.0);
    EXPECT_EQ(seen, std::vector<std::string>{"loaded"});

    seen.clear();
    video.load(AdRequest{}, "unit");
    // 2.9 s is past the old delay and short of the new one, and the last 0.1 s completes it.
    step(2.9);
    EXPECT_TRUE(seen.empty()) << "the longer delay applies";
    step(0.1);
    EXPECT_EQ(seen, std::vector<std::string>{"failed:No fill"});
}

TEST_F(SimAdsTest, PrimaryInitializeCompletesAfterTheDelay) {
    int done = 0;
    // The callback takes the same path as a load: it waits out the delay and runs once.
    ads.primary().initialize([&] { ++done; });
    step(0.5);
    EXPECT_EQ(done, 0);
    step(0.5);
    EXPECT_EQ(done, 1);
}

}  // namespace
}  // namespace bankshot::engine
