/*
 * Requests and shows banners, interstitials and rewarded videos from two ad networks, and turns a
 * finished rewarded ad into a bonus round or a continued level. created() settles which manager is
 * registered in shared and fetches both networks; start() relies on those pointers, loads the
 * first ads and connects the handlers. The either-network and rewarded calls try the primary
 * network first and fall back to the secondary. Rewards from both networks meet in
 * dispatch_reward(), which picks the payout from flags that other screens set in shared.
 */
#include "ads/AdManager.hpp"

#include "state/keys.hpp"
#include "platform/build_settings.hpp"
#include "platform/registry.hpp"
#include "platform/scene_loading.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

namespace {
const std::string kRewardedPlacement = "rewardedVideo";
}

AdManager::AdManager() : secondary_game_id(build_settings::kSecondaryGameId) {}

void AdManager::created() {
    // This copy keeps a hold on the old manager after shared.instance is reassigned below. If a
    // different manager still exists, the newcomer removes itself and returns with primary_ and
    // secondary_ still null.
    const Strong<AdManager> previous = shared.instance;
    if (previous && previous.get() != this && previous->exists()) {
        remove_self();
        return;
    }
    // The manager being replaced went away with its scene; its handlers come
    // off the shared objects now, or every reward would be paid once per
    // manager that ever started. One from another engine (tests) is left alone.
    if (previous && previous.get() != this && previous->primary_ == &primary_ads()) {
        previous->disconnect_handlers();
    }
    shared.instance = self<AdManager>();

    app_id = build_settings::kPrimaryAppId;
    banner_id = build_settings::kBannerId;
    interstitial_id = build_settings::kInterstitialId;
    rewarded_id = build_settings::kRewardedId;
    primary_ = &primary_ads();
    secondary_ = &secondary_ads();
}

void AdManager::start() {
    primary_->initialize([] {});
    request_interstitial();
    start_sequence(secondary_init_later());
    rewarded_video_ = &primary_->rewarded_video();
    request_rewarded();

    // Handlers hold the manager weakly: a shown ad may end after the manager is gone.
    const std::weak_ptr<AdManager> weak = self<AdManager>();
    // Remembers which object the four tokens below belong to, so that disconnect_handlers() takes
    // them off that same object.
    subscribed_video_ = rewarded_video_;
    loaded_token_ = rewarded_video_->loaded.connect([weak] {
        if (auto m = weak.lock()) m->on_rewarded_loaded();
    });
    failed_token_ = rewarded_video_->failed_to_load.connect([weak](const std::string& message) {
        if (auto m = weak.lock()) m->on_rewarded_failed_to_load(message);
    });
    rewarded_token_ = rewarded_video_->rewarded.connect([weak](const Reward& reward) {
        if (auto m = weak.lock()) m->on_reward_earned(reward);
    });
    closed_token_ = rewarded_video_->closed.connect([weak] {
        if (auto m = weak.lock()) m->on_rewarded_closed();
    });
    // Only the interstitial made at start reloads itself when closed.
    interstitial_->closed.connect([weak] {
        if (auto m = weak.lock()) m->on_interstitial_closed();
    });
    // A finished interstitial is no reward: only the rewarded placement pays.
    finished_token_ = secondary_->finished.connect([weak](const std::string& placement, ShowResult result) {
        if (placement != kRewardedPlacement) return;
        if (auto m = weak.lock()) m->on_secondary_finished(placement, result);
    });
}

// Does nothing for a manager that never started, as its pointer is null and its token 0. Both are
// cleared after use, so a second call is harmless.
void AdManager::disconnect_handlers() {
    if (subscribed_video_) {
        subscribed_video_->loaded.disconnect(loaded_token_);
        subscribed_video_->failed_to_load.disconnect(failed_token_);
        subscribed_video_->rewarded.disconnect(rewarded_token_);
        subscribed_video_->closed.disconnect(closed_token_);
        subscribed_video_ = nullptr;
    }
    if (secondary_ && finished_token_) {
        secondary_->finished.disconnect(finished_token_);
        finished_token_ = 0;
    }
}

// Runs as a sequence, so start() goes on at once while the secondary network is initialized a
// second later.
Sequence AdManager::secondary_init_later() {
    co_await wait(1.0f);
    initialize_secondary();
}

void AdManager::initialize_secondary() { secondary_->initialize(secondary_game_id, false); }

void AdManager::request_banner() {
    // The earlier view is neither hidden nor destroyed: as a real network's
    // would, it stays on screen, under the new one once that has loaded.
    banner_ = primary_->create_banner(banner_id, BannerSize::Standard, BannerPosition::Bottom);
    banner_->load(AdRequest{});
    banner_->show();
}

void AdManager::hide_banner() {
    if (banner_) banner_->hide();
}

// Each call swaps in a new object, so a handler connected to the earlier one does not carry over.
// Loading may still be under way afterwards, hence the interstitial_ready() test before showing.
void AdManager::request_interstitial() {
    interstitial_ = primary_->create_interstitial(interstitial_id);
    interstitial_->load(AdRequest{});
}

void AdManager::request_interstitial_video() { request_interstitial(); }

// Reloads the one shared video instead of making a new object, so the handlers connected in
// start() stay in force across loads. Before start() has run, rewarded_video() asks primary_ for
// it, which created() must have set.
void AdManager::request_rewarded() {
    RewardedVideoAd& video = rewarded_video();
    video.load(AdRequest{}, rewarded_id);
}

// When the primary ad is ready it is shown and nothing is requested here. Otherwise the secondary
// network gets its chance and a fresh primary ad is requested for a later call.
void AdManager::show_interstitial_either_network() {
    if (interstitial_ready()) {
        interstitial_->show();
        return;
    }
    show_secondary_interstitial();
    request_interstitial();
}

void AdManager::show_rewarded() {
    RewardedVideoAd& video = rewarded_video();
    if (video.is_loaded()) {
        video.show();
        return;
    }
    show_secondary_rewarded();
    request_rewarded();
    log().info("full screen not loaded");
}

// Stays with the primary network: when no ad is ready it logs, without trying the secondary or
// requesting another.
void AdManager::show_interstitial() {
    if (interstitial_ready()) {
        interstitial_->show();
    } else {
        log().info("full screen not loaded");
    }
}

void AdManager::show_interstitial_video() { show_interstitial(); }

void AdManager::show_secondary_rewarded() {
    if (secondary_->is_ready(kRewardedPlacement)) {
        secondary_->show(kRewardedPlacement);
    } else {
        log().info("Rewarded video is not ready at the moment! Please try again later!");
    }
}

void AdManager::show_secondary_interstitial() {
    if (secondary_->is_ready()) {
        secondary_->show();
    } else {
        log().info("Interstitial ad not ready at the moment! Please try again later!");
    }
}

void AdManager::on_rewarded_loaded() {
    shared.rewarded_loaded = true;
    log().info("Rewarded ad loaded");
    log().info("HandleRewardedAdLoaded event received");
}

void AdManager::on_rewarded_failed_to_load(const std::string& message) {
    shared.rewarded_loaded = false;
    log().info("HandleRewardedAdFailedToLoad event received with message: " + message);
}

void AdManager::on_reward_earned(const Reward& reward) {
    request_rewarded();
    dispatch_reward("HandleRewardedAdRewarded event received for " + to_text(reward.amount) + " " + reward.type,
                    true);
}

// Runs on closing whether or not a reward was earned, so a video left early is also followed by a
// new request.
void AdManager::on_rewarded_closed() {
    log().info("HandleRewardedAdClosed event received");
    request_rewarded();
}

void AdManager::on_interstitial_closed() {
    log().info("HandleRewardedAdClosed event received");
    request_interstitial();
}

// Only Finished pays; a skipped or failed ad just leaves a log entry.
void AdManager::on_secondary_finished(const std::string&, ShowResult result) {
    switch (result) {
        case ShowResult::Failed: log().warning("The ad did not finish due to an error."); break;
        case ShowResult::Skipped: log().info("Wexo Skipped"); break;
        case ShowResult::Finished: dispatch_reward({}, false); break;
    }
}

// The bonus round wins when both flags are set: the first reward clears reward_opens_bonus_round
// and loads that scene, and a second one then calls continue_level. The continue flag is not
// cleared here. With neither flag set, a reward is at most logged.
void AdManager::dispatch_reward(const std::string& log_line, bool write_log) {
    if (shared.reward_opens_bonus_round) {
        // The bonus request is used up by its reward, so that a later reward
        // earned from a loss panel continues the level instead.
        shared.reward_opens_bonus_round = false;
        if (write_log) log().info(log_line);
        scenes().load(scenes::kBonusRound);
    } else if (shared.reward_continues_level) {
        // The hook may be empty, and calling an empty std::function throws.
        if (shared.continue_level) shared.continue_level();
        if (write_log) log().info(log_line);
    } else if (write_log) {
        log().info(log_line);
    }
}

BANKSHOT_REGISTER(AdManager) {
    c.field("secondaryAdid", &AdManager::secondary_game_id);
    c.op("RequestBanner", &AdManager::request_banner);
    c.op("RequestFullScreenAd", &AdManager::request_interstitial);
    c.op("RequestRewardAd", &AdManager::request_rewarded);
    c.op("PriorityPrimary", &AdManager::show_interstitial_either_network);
    c.op("ShowRewardAd", &AdManager::show_rewarded);
    c.op("HideBanner", &AdManager::hide_banner);
    c.op("RequestFullScreenVideoAd", &AdManager::request_interstitial_video);
    c.op("ShowFullScreenAd", &AdManager::show_interstitial);
    c.op("ShowFullScreenVideoAd", &AdManager::show_interstitial_video);
    // Assigning a fresh Shared also drops the hold on the registered manager and the continue
    // hook.
    c.reset([] { AdManager::shared = {}; });
}

}  // namespace bankshot::game
