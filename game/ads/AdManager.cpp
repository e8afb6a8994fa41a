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

AdManager::AdManager() : secondaryAdid(build_settings::kSecondaryGameId) {}

void AdManager::created() {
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

    appid = build_settings::kPrimaryAppId;
    bannerid = build_settings::kBannerId;
    fullscreenadID = build_settings::kInterstitialId;
    rewardBasedVideoAdID = build_settings::kRewardedId;
    primary_ = &primary_ads();
    secondary_ = &secondary_ads();
}

void AdManager::start() {
    primary_->initialize([] {});
    RequestFullScreenAd();
    start_sequence(secondary_init_later());
    rewardVideoAd = &primary_->rewarded_video();
    RequestRewardAd();

    // Handlers hold the manager weakly: a shown ad may end after the manager is gone.
    const std::weak_ptr<AdManager> weak = self<AdManager>();
    subscribed_video_ = rewardVideoAd;
    loaded_token_ = rewardVideoAd->loaded.connect([weak] {
        if (auto m = weak.lock()) m->HandleRewardedAdLoaded();
    });
    failed_token_ = rewardVideoAd->failed_to_load.connect([weak](const std::string& message) {
        if (auto m = weak.lock()) m->HandleRewardedAdFailedToLoad(message);
    });
    rewarded_token_ = rewardVideoAd->rewarded.connect([weak](const Reward& reward) {
        if (auto m = weak.lock()) m->HandleUserEarnedReward(reward);
    });
    closed_token_ = rewardVideoAd->closed.connect([weak] {
        if (auto m = weak.lock()) m->HandleRewardedAdClosed();
    });
    // Only the interstitial made at start reloads itself when closed.
    fullscreenAd->closed.connect([weak] {
        if (auto m = weak.lock()) m->Inter_HandleRewardedAdClosed();
    });
    // A finished interstitial is no reward: only the rewarded placement pays.
    finished_token_ = secondary_->finished.connect([weak](const std::string& placement, ShowResult result) {
        if (placement != kRewardedPlacement) return;
        if (auto m = weak.lock()) m->OnSecondaryAdFinished(placement, result);
    });
}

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

Sequence AdManager::secondary_init_later() {
    co_await wait(1.0f);
    SecondaryInit();
}

void AdManager::SecondaryInit() { secondary_->initialize(secondaryAdid, false); }

void AdManager::RequestBanner() {
    // The earlier view is neither hidden nor destroyed: as a real network's
    // would, it stays on screen, under the new one once that has loaded.
    bannerView = primary_->create_banner(bannerid, BannerSize::Standard, BannerPosition::Bottom);
    bannerView->load(AdRequest{});
    bannerView->show();
}

void AdManager::HideBanner() {
    if (bannerView) bannerView->hide();
}

void AdManager::RequestFullScreenAd() {
    fullscreenAd = primary_->create_interstitial(fullscreenadID);
    fullscreenAd->load(AdRequest{});
}

void AdManager::RequestFullScreenVideoAd() { RequestFullScreenAd(); }

void AdManager::RequestRewardAd() {
    RewardedVideoAd& video = rewardVideoAd ? *rewardVideoAd : primary_->rewarded_video();
    video.load(AdRequest{}, rewardBasedVideoAdID);
}

void AdManager::PriorityPrimary() {
    if (fullscreenAd && fullscreenAd->is_loaded()) {
        fullscreenAd->show();
        return;
    }
    ShowSecondaryInterstitialAd();
    RequestFullScreenAd();
}

void AdManager::ShowRewardAd() {
    RewardedVideoAd& video = rewardVideoAd ? *rewardVideoAd : primary_->rewarded_video();
    if (video.is_loaded()) {
        video.show();
        return;
    }
    ShowRewardedVideo();
    RequestRewardAd();
    log().info("full screen not loaded");
}

void AdManager::ShowFullScreenAd() {
    if (fullscreenAd && fullscreenAd->is_loaded()) {
        fullscreenAd->show();
    } else {
        log().info("full screen not loaded");
    }
}

void AdManager::ShowFullScreenVideoAd() { ShowFullScreenAd(); }

void AdManager::ShowRewardedVideo() {
    if (secondary_->is_ready(kRewardedPlacement)) {
        secondary_->show(kRewardedPlacement);
    } else {
        log().info("Rewarded video is not ready at the moment! Please try again later!");
    }
}

void AdManager::ShowSecondaryInterstitialAd() {
    if (secondary_->is_ready()) {
        secondary_->show();
    } else {
        log().info("Interstitial ad not ready at the moment! Please try again later!");
    }
}

void AdManager::HandleRewardedAdLoaded() {
    shared.Adloaded = true;
    log().info("Rewarded ad loaded");
    log().info("HandleRewardedAdLoaded event received");
}

void AdManager::HandleRewardedAdFailedToLoad(const std::string& message) {
    shared.Adloaded = false;
    log().info("HandleRewardedAdFailedToLoad event received with message: " + message);
}

void AdManager::HandleUserEarnedReward(const Reward& reward) {
    RequestRewardAd();
    dispatch_reward("HandleRewardedAdRewarded event received for " + to_text(reward.amount) + " " + reward.type,
                    true);
}

void AdManager::HandleRewardedAdClosed() {
    log().info("HandleRewardedAdClosed event received");
    RequestRewardAd();
}

void AdManager::Inter_HandleRewardedAdClosed() {
    log().info("HandleRewardedAdClosed event received");
    RequestFullScreenAd();
}

void AdManager::OnSecondaryAdFinished(const std::string&, ShowResult result) {
    switch (result) {
        case ShowResult::Failed: log().warning("The ad did not finish due to an error."); break;
        case ShowResult::Skipped: log().info("Wexo Skipped"); break;
        case ShowResult::Finished: dispatch_reward({}, false); break;
    }
}

void AdManager::dispatch_reward(const std::string& log_line, bool write_log) {
    if (shared.reward_opens_bonus_round) {
        // The bonus request is used up by its reward, so that a later reward
        // earned from a loss panel continues the level instead.
        shared.reward_opens_bonus_round = false;
        if (write_log) log().info(log_line);
        scenes().load(scenes::kBonusRound);
    } else if (shared.reward_continues_level) {
        if (shared.continue_level) shared.continue_level();
        if (write_log) log().info(log_line);
    } else if (write_log) {
        log().info(log_line);
    }
}

BANKSHOT_REGISTER(AdManager) {
    c.field("secondaryAdid", &AdManager::secondaryAdid);
    c.op("RequestBanner", &AdManager::RequestBanner);
    c.op("RequestFullScreenAd", &AdManager::RequestFullScreenAd);
    c.op("RequestRewardAd", &AdManager::RequestRewardAd);
    c.op("PriorityPrimary", &AdManager::PriorityPrimary);
    c.op("ShowRewardAd", &AdManager::ShowRewardAd);
    c.op("HideBanner", &AdManager::HideBanner);
    c.op("RequestFullScreenVideoAd", &AdManager::RequestFullScreenVideoAd);
    c.op("ShowFullScreenAd", &AdManager::ShowFullScreenAd);
    c.op("ShowFullScreenVideoAd", &AdManager::ShowFullScreenVideoAd);
    c.reset([] { AdManager::shared = {}; });
}

}  // namespace bankshot::game
