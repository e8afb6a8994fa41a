/*
 * Simulates two ad networks for a game: loads complete after a set delay, and a shown ad stays up
 * until an ending call takes it down. An ad object or network puts a timer into the shared core;
 * update() counts it down and posts a task to the main-thread queue, and draining that queue
 * changes the ad's state and raises its events. So update() and the queue must both keep running
 * for a load to arrive. At most one full-screen ad is up at a time, whichever network it came
 * from.
 */
#include "engine/sim_ads.hpp"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/log.hpp"

namespace bankshot::engine {

namespace {

constexpr double kInterstitialDuration = 3.0;  // before the close button appears
constexpr double kRewardedDuration = 5.0;      // until the video pays
const std::string kRewardedPlacement = "rewardedVideo";

enum class Ending { Finish, Skip, Close, Fail };

class SimBanner;

// Everything the networks and their ad objects share. Ad objects handed to
// the game keep it alive through a shared pointer, so an ad the game still
// holds never reaches into freed state. The mutex guards state touched by
// update() and the ending calls, which a backend may make from any thread;
// events themselves are only ever raised from tasks drained by the game.
struct Networks : std::enable_shared_from_this<Networks> {
    // Takes the constructing thread for the game thread; note() compares against it to decide
    // whether it may write the log directly.
    Networks(AdSettings s, EngineLog& l, MainThreadQueue& q)
        : settings(s), log(l), queue(q), game_thread(std::this_thread::get_id()) {}

    struct Timer {
        double remaining;
        std::function<void()> done;  // runs on the thread calling update(), outside the lock
    };

    // What is on screen. `end` is called with the lock released.
    struct Showing {
        std::string network;
        std::string format;
        double elapsed = 0.0;
        double duration = 0.0;
        std::function<void(Ending)> end;
    };

    mutable std::recursive_mutex mutex;
    AdSettings settings;
    EngineLog& log;
    MainThreadQueue& queue;
    std::thread::id game_thread;
    std::vector<Timer> timers;
    // Empty when nothing is up. The end callback captures the core, so until an ending call or the
    // destructor clears this, the core keeps itself alive.
    std::optional<Showing> showing;
    std::vector<std::weak_ptr<BannerView>> banners;
    // A real network keeps a banner view on screen until it is hidden or
    // destroyed, also once the game lets go of it; these are the shown views
    // only the network still holds.
    std::vector<std::shared_ptr<SimBanner>> on_screen;

    void keep_on_screen(std::shared_ptr<SimBanner> banner);
    void release_banners();

    bool fill(bool primary) const {
        std::lock_guard lock(mutex);
        return primary ? settings.primary_fill : settings.secondary_fill;
    }

    void after_delay(std::function<void()> done) {
        std::lock_guard lock(mutex);
        // The delay is copied at this point, so a later set_settings() leaves running timers
        // alone. A delay of 0 still waits for the next update().
        timers.push_back({settings.load_delay, std::move(done)});
    }

    // Completes a primary banner's or interstitial's load after the delay,
    // on the game thread, unless the ad was destroyed meanwhile.
    template <class Ad>
    void load_later(std::weak_ptr<Ad> weak, const std::string& what) {
        // Fill is settled when the load starts, not when it arrives: a load begun under fill still
        // succeeds if the settings turn to nofill during the delay.
        const bool filled = fill(true);
        auto self = shared_from_this();
        after_delay([self, weak, filled, what] {
            self->queue.post([self, weak, filled, what] {
                auto ad = weak.lock();
                if (!ad) return;
                // Cleared for either outcome, as release_banners() keeps a dropped view for as
                // long as it counts as loading.
                if constexpr (std::is_same_v<Ad, SimBanner>) ad->loading_ = false;
                if (ad->destroyed_) return;
                if (filled) {
                    ad->loaded_ = true;
                    self->note("primary " + what + " loaded");
                } else {
                    self->note("primary " + what + " no fill");
                }
            });
        });
    }

    // A line about what a network did. Off the game thread the log is not
    // ours to touch, so the line travels with the queue.
    void note(const std::string& text) {
        if (std::this_thread::get_id() == game_thread) {
            log.info("ads: " + text);
        } else {
            auto self = shared_from_this();
            queue.post([self, text] { self->log.info("ads: " + text); });
        }
    }

    // Puts an ad on screen unless another one is up.
    bool begin_show(Showing show) {
        std::unique_lock lock(mutex);
        if (showing) {
            const std::string up = showing->network + " " + showing->format;
            lock.unlock();
            note("show of " + show.network + " " + show.format + " ignored, " + up + " is showing");
            return false;
        }
        const std::string what = show.network + " " + show.format;
        showing = std::move(show);
        lock.unlock();
        note(what + " showing");
        return true;
    }

    // Takes the show out under the lock before calling its end, so two threads cannot both end it:
    // the second finds nothing showing and gets false. The elapsed time plays no part, so an
    // ending may come at any moment.
    bool end_show(Ending how, std::string* error) {
        std::unique_lock lock(mutex);
        if (!showing) {
            if (error) *error = "no ad is showing";
            return false;
        }
        Showing done = std::move(*showing);
        showing.reset();
        lock.unlock();
        // Indexed by Ending, so the words must stay in the enum's order.
        static const char* const kHow[] = {"finished", "skipped", "closed", "failed"};
        note(done.network + " " + done.format + " " + kHow[static_cast<int>(how)]);
        done.end(how);
        return true;
    }

    bool banner_visible() const {
        std::lock_guard lock(mutex);
        return std::any_of(banners.begin(), banners.end(), [](const std::weak_ptr<BannerView>& w) {
            auto b = w.lock();
            return b && b->visible();
        });
    }
};

// A banner is visible once it is both loaded and shown, in whichever order these come, until
// hide() or destroy(); nothing undoes the latter. show() also hands the core a strong pointer,
// which is what lets the view outlive the game's own.
class SimBanner : public BannerView, public std::enable_shared_from_this<SimBanner> {
public:
    explicit SimBanner(std::shared_ptr<Networks> core) : core_(std::move(core)) {}

    void load(const AdRequest&) override {
        loading_ = true;
        // A weak pointer goes along, so a banner dropped without being shown is freed and its load
        // ends unnoticed.
        core_->load_later(weak_from_this(), "banner");
    }
    void show() override {
        shown_ = true;
        core_->keep_on_screen(shared_from_this());
    }
    void hide() override { shown_ = false; }
    void destroy() override {
        destroyed_ = true;
        loaded_ = false;
        shown_ = false;
    }
    bool visible() const override { return loaded_ && shown_ && !destroyed_; }

private:
    friend struct Networks;
    std::shared_ptr<Networks> core_;
    bool loading_ = false;
    bool loaded_ = false;
    bool shown_ = false;
    bool destroyed_ = false;
};

void Networks::keep_on_screen(std::shared_ptr<SimBanner> banner) {
    // One entry per banner at most: a second would raise use_count to 2 and hide from
    // release_banners() that the game has let go.
    if (std::find(on_screen.begin(), on_screen.end(), banner) == on_screen.end()) on_screen.push_back(std::move(banner));
}

// Views that nobody can show again go: hidden or destroyed ones, and those
// whose load came to nothing. Of the loaded ones the game has let go, which
// no call can change any more, one shows as well as many, so the newest is
// kept: the strip shows one view at a time, and the list stays short however
// often a banner is asked for.
void Networks::release_banners() {
    // Walking from the back meets the newest first. With loaded views A, B and C shown in that
    // order and only C still held by the game, C stays because it is no orphan, B stays as the
    // newest orphan and A goes.
    bool loaded_orphan = false;
    for (auto it = on_screen.rbegin(); it != on_screen.rend(); ++it) {
        SimBanner& b = **it;
        const bool orphan = it->use_count() == 1;
        // An orphan still loading may yet appear, so it waits for its result; a held view without
        // fill stays because the game can load it again.
        bool keep = b.shown_ && !b.destroyed_ && (b.loaded_ || b.loading_ || !orphan);
        if (keep && orphan && b.loaded_) {
            keep = !loaded_orphan;
            loaded_orphan = true;
        }
        if (!keep) it->reset();
    }
    std::erase(on_screen, nullptr);
}

// One load pays for one show: a successful begin_show() spends loaded_, and the game must load
// again. A show refused because another ad is up leaves it loaded. Whatever the ending, closed is
// raised from a queued task.
class SimInterstitial : public InterstitialAd, public std::enable_shared_from_this<SimInterstitial> {
public:
    explicit SimInterstitial(std::shared_ptr<Networks> core) : core_(std::move(core)) {}

    void load(const AdRequest&) override { core_->load_later(weak_from_this(), "interstitial"); }
    bool is_loaded() const override { return loaded_ && !destroyed_; }
    void show() override {
        if (!is_loaded()) {
            core_->note("primary interstitial not loaded, show does nothing");
            return;
        }
        auto self = shared_from_this();  // the game may drop it while it shows
        auto core = core_;
        Networks::Showing s{"primary", "interstitial", 0.0, kInterstitialDuration,
                        [core, self](Ending) { core->queue.post([self] { self->closed.raise(); }); }};
        if (core_->begin_show(std::move(s))) loaded_ = false;
    }
    void destroy() override {
        destroyed_ = true;
        loaded_ = false;
    }

private:
    friend struct Networks;
    std::shared_ptr<Networks> core_;
    bool loaded_ = false;
    bool destroyed_ = false;
};

class SimRewarded : public RewardedVideoAd, public std::enable_shared_from_this<SimRewarded> {
public:
    explicit SimRewarded(std::shared_ptr<Networks> core) : core_(std::move(core)) {}

    void load(const AdRequest&, const std::string&) override {
        const bool fill = core_->fill(true);
        auto self = shared_from_this();
        auto core = core_;
        core_->after_delay([core, self, fill] {
            core->queue.post([core, self, fill] {
                if (fill) {
                    // Set ahead of the event, so a listener can call show() straight from loaded.
                    self->loaded_ = true;
                    core->note("primary rewarded loaded");
                    self->loaded.raise();
                } else {
                    core->note("primary rewarded no fill");
                    self->failed_to_load.raise("No fill");
                }
            });
        });
    }
    bool is_loaded() const override { return loaded_; }
    void show() override {
        if (!loaded_) {
            core_->note("primary rewarded not loaded, show does nothing");
            return;
        }
        auto self = shared_from_this();
        auto core = core_;
        // A finished video raises rewarded with 10 coins and then closed; any other ending raises
        // closed alone, so the payout is known by the time closed arrives.
        Networks::Showing s{"primary", "rewarded", 0.0, kRewardedDuration, [core, self](Ending how) {
                            core->queue.post([self, how] {
                                if (how == Ending::Finish) self->rewarded.raise(Reward{"coins", 10.0});
                                self->closed.raise();
                            });
                        }};
        if (core_->begin_show(std::move(s))) loaded_ = false;
    }

private:
    std::shared_ptr<Networks> core_;
    bool loaded_ = false;
};

class SimPrimary : public PrimaryAdNetwork {
public:
    explicit SimPrimary(std::weak_ptr<Networks> core) : core_(std::move(core)) {}

    void initialize(std::function<void()> on_complete) override {
        auto core = core_.lock();
        core->after_delay([core, on_complete = std::move(on_complete)] {
            core->queue.post([core, on_complete] {
                core->note("primary initialized");
                if (on_complete) on_complete();
            });
        });
    }
    std::shared_ptr<BannerView> create_banner(const std::string&, BannerSize, BannerPosition) override {
        auto core = core_.lock();
        auto banner = std::make_shared<SimBanner>(core);
        // banner_visible() reads the list under the same mutex. Expired entries are swept here, so
        // the list does not grow with every banner ever made.
        std::lock_guard lock(core->mutex);
        std::erase_if(core->banners, [](const std::weak_ptr<BannerView>& w) { return w.expired(); });
        core->banners.push_back(banner);
        return banner;
    }
    std::shared_ptr<InterstitialAd> create_interstitial(const std::string&) override {
        return std::make_shared<SimInterstitial>(core_.lock());
    }
    RewardedVideoAd& rewarded_video() override {
        // Made on first use and then kept, so listeners attached to it hold across calls and the
        // returned reference lasts as long as this network.
        if (!rewarded_) rewarded_ = std::make_shared<SimRewarded>(core_.lock());
        return *rewarded_;
    }

private:
    std::weak_ptr<Networks> core_;
    std::shared_ptr<SimRewarded> rewarded_;
};

// Knows two placements, the empty name for the interstitial and kRewardedPlacement for the video,
// each with its own ready flag. initialize() raises both flags, show() spends one, and ended()
// reports the result and starts that one's refill. Under nofill a flag stays down, and since
// refills only follow shows, it takes another initialize() to raise it.
class SimSecondary : public SecondaryAdNetwork, public std::enable_shared_from_this<SimSecondary> {
public:
    explicit SimSecondary(std::weak_ptr<Networks> core) : core_(std::move(core)) {}

    void initialize(const std::string& game_id, bool) override {
        auto core = core_.lock();
        const bool fill = core->fill(false);
        auto self = shared_from_this();
        core->after_delay([core, self, fill, game_id] {
            core->queue.post([core, self, fill, game_id] {
                if (fill) {
                    self->ready_interstitial_ = self->ready_rewarded_ = true;
                    core->note("secondary initialized for game " + game_id);
                } else {
                    core->note("secondary initialized for game " + game_id + ", no fill");
                }
            });
        });
    }
    bool is_ready(const std::string& placement) const override {
        if (placement.empty()) return ready_interstitial_;
        if (placement == kRewardedPlacement) return ready_rewarded_;
        return false;
    }
    void show(const std::string& placement) override {
        if (!is_ready(placement)) {
            core_.lock()->note("secondary placement '" + placement + "' not ready, show does nothing");
            return;
        }
        auto core = core_.lock();
        auto self = shared_from_this();
        const bool rewarded = placement == kRewardedPlacement;
        Networks::Showing s{"secondary", rewarded ? "rewarded" : "interstitial", 0.0,
                        rewarded ? kRewardedDuration : kInterstitialDuration,
                        [core, self, placement](Ending how) { self->ended(core, placement, how); }};
        // Cleared only if the show began, so a placement refused because another ad is up stays
        // ready.
        if (core->begin_show(std::move(s))) ready_flag(placement) = false;
    }

private:
    bool& ready_flag(const std::string& placement) {
        return placement.empty() ? ready_interstitial_ : ready_rewarded_;
    }

    void ended(const std::shared_ptr<Networks>& core, const std::string& placement, Ending how) {
        const ShowResult result = how == Ending::Finish ? ShowResult::Finished
                                  : how == Ending::Fail ? ShowResult::Failed
                                                        : ShowResult::Skipped;
        auto self = shared_from_this();
        core->queue.post([self, placement, result] { self->finished.raise(placement, result); });
        // Such a network fetches the next ad for the placement by itself.
        core->after_delay([core, self, placement] {
            // Read when the delay is over, unlike the fill in initialize(), which is settled at
            // the call: settings changed in between decide this refill.
            const bool fill = core->fill(false);
            core->queue.post([core, self, placement, fill] {
                if (!fill) return;
                self->ready_flag(placement) = true;
                core->note("secondary placement '" + placement + "' ready again");
            });
        });
    }

    std::weak_ptr<Networks> core_;
    bool ready_interstitial_ = false;
    bool ready_rewarded_ = false;
};

}  // namespace

struct SimulatedAds::Impl {
    std::shared_ptr<Networks> core;
    std::unique_ptr<SimPrimary> primary;
    std::shared_ptr<SimSecondary> secondary;
};

SimulatedAds::SimulatedAds(AdSettings settings, EngineLog& log, MainThreadQueue& queue)
    : impl_(std::make_unique<Impl>()) {
    impl_->core = std::make_shared<Networks>(settings, log, queue);
    impl_->primary = std::make_unique<SimPrimary>(impl_->core);
    impl_->secondary = std::make_shared<SimSecondary>(impl_->core);
}

SimulatedAds::~SimulatedAds() {
    // Pending tasks and timers hold the core; drop them so nothing outlives the log.
    std::lock_guard lock(impl_->core->mutex);
    // Dropped without running, so loads still waiting never complete and a shown ad raises no
    // closing event. Clearing also breaks the cycles in which the core stores callbacks that
    // capture it.
    impl_->core->timers.clear();
    impl_->core->showing.reset();
    impl_->core->on_screen.clear();  // they hold the core too
}

PrimaryAdNetwork& SimulatedAds::primary() { return *impl_->primary; }
SecondaryAdNetwork& SimulatedAds::secondary() { return *impl_->secondary; }

// Reaches loads started from now on and secondary refills whose delay has not ended; primary loads
// under way keep the fill and delay they began with.
void SimulatedAds::set_settings(const AdSettings& settings) {
    std::lock_guard lock(impl_->core->mutex);
    impl_->core->settings = settings;
}

const AdSettings& SimulatedAds::settings() const { return impl_->core->settings; }

// Ages the timers, runs the due ones, then prunes banners. The callbacks wait until the loop is
// over, so one that adds a timer cannot invalidate the iterator. Timers due in the same call run
// in the order they were added, not by how overdue they are. A show only grows older here: passing
// its duration does not end it.
void SimulatedAds::update(double unscaled_dt) {
    Networks& core = *impl_->core;
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(core.mutex);
        for (auto& t : core.timers) t.remaining -= unscaled_dt;
        for (auto it = core.timers.begin(); it != core.timers.end();) {
            // The tolerance absorbs rounding: a 1.0 second delay aged by ten steps of 0.1 is left
            // with about 1.4e-16, which a plain test against 0 would hold back for one more
            // update.
            if (it->remaining <= 1e-9) {
                due.push_back(std::move(it->done));
                it = core.timers.erase(it);
            } else {
                ++it;
            }
        }
        if (core.showing) core.showing->elapsed += unscaled_dt;
    }
    for (auto& d : due) d();
    core.release_banners();
}

// Gives infinity with no timers, 0 while an ad is up, and otherwise the shortest wait: timers with
// 1.5 and 0.4 seconds left give 0.4.
double SimulatedAds::seconds_to_next_event() const {
    std::lock_guard lock(impl_->core->mutex);
    if (impl_->core->showing) return 0.0;
    double next = std::numeric_limits<double>::infinity();
    for (const auto& t : impl_->core->timers) next = std::min(next, std::max(t.remaining, 0.0));
    return next;
}

bool SimulatedAds::showing() const {
    std::lock_guard lock(impl_->core->mutex);
    return impl_->core->showing.has_value();
}

AdOverlay SimulatedAds::overlay() const {
    AdOverlay out;
    out.banner_visible = impl_->core->banner_visible();
    std::lock_guard lock(impl_->core->mutex);
    if (const auto& s = impl_->core->showing) {
        out.showing = true;
        out.network = s->network;
        out.format = s->format;
        out.elapsed = s->elapsed;
        out.duration = s->duration;
    }
    return out;
}

// Each of these returns false, with a message if error is given, when no ad is up. Only finish
// pays a reward; the ad's events follow once the queue is drained.
bool SimulatedAds::finish(std::string* error) { return impl_->core->end_show(Ending::Finish, error); }
bool SimulatedAds::skip(std::string* error) { return impl_->core->end_show(Ending::Skip, error); }
bool SimulatedAds::close(std::string* error) { return impl_->core->end_show(Ending::Close, error); }
bool SimulatedAds::fail(std::string* error) { return impl_->core->end_show(Ending::Fail, error); }

}  // namespace bankshot::engine
