// The one behaviour through which the game shows advertising.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads.hpp"
#include "platform/objects.hpp"
#include "platform/sequence.hpp"

namespace bankshot::game {

class AdManager : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        Strong<AdManager> instance;
        bool Adloaded = false;
        // What a rewarded ad pays for, set by the screens that offer one (the
        // ad manager knows none of them): the bonus round the win screen
        // asked for, or else a continue of the level in play, through the
        // level's own hook (empty while no level has one).
        bool reward_opens_bonus_round = false;
        bool reward_continues_level = false;
        std::function<void()> continue_level;
    };
    static Shared shared;

    // Called by other behaviours through AdManager::instance.
    void RequestBanner();
    void RequestFullScreenAd();
    void RequestRewardAd();
    void PriorityPrimary();
    void ShowRewardAd();

    // Bound to scene controls only.
    void HideBanner();
    void RequestFullScreenVideoAd();
    void ShowFullScreenAd();
    void ShowFullScreenVideoAd();

    // The registered manager (it may have outlived its scene), or null.
    static AdManager* current() { return shared.instance ? shared.instance.get() : nullptr; }

    // Set in the scene.
    std::string secondaryAdid;

    AdManager();

    // Internal steps and handlers, public so that tests can name them.
    void SecondaryInit();
    void ShowRewardedVideo();
    void ShowSecondaryInterstitialAd();
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad(const std::string& message);
    void HandleUserEarnedReward(const Reward& reward);
    void HandleRewardedAdClosed();
    void Inter_HandleRewardedAdClosed();
    void OnSecondaryAdFinished(const std::string& placement, ShowResult result);

    void created() override;
    void start() override;

    // What this manager has made, for tests and the driver.
    const std::shared_ptr<BannerView>& banner() const { return bannerView; }
    const std::shared_ptr<InterstitialAd>& interstitial() const { return fullscreenAd; }

private:
    Sequence secondary_init_later();
    // The reward routing shared by both networks: bonus round, continue, or nothing.
    void dispatch_reward(const std::string& log_line, bool write_log);
    // Takes this manager's handlers off the shared network objects.
    void disconnect_handlers();

    std::string appid;
    std::shared_ptr<BannerView> bannerView;
    std::string bannerid;
    std::shared_ptr<InterstitialAd> fullscreenAd;
    std::string fullscreenadID;
    RewardedVideoAd* rewardVideoAd = nullptr;
    std::string rewardBasedVideoAdID;

    // Taken when created, so that a manager whose scene has gone still reaches them.
    PrimaryAdNetwork* primary_ = nullptr;
    SecondaryAdNetwork* secondary_ = nullptr;

    // Subscriptions on the shared objects (0: none), taken off when this
    // manager is replaced.
    RewardedVideoAd* subscribed_video_ = nullptr;
    Event<>::Token loaded_token_ = 0;
    Event<std::string>::Token failed_token_ = 0;
    Event<Reward>::Token rewarded_token_ = 0;
    Event<>::Token closed_token_ = 0;
    Event<std::string, ShowResult>::Token finished_token_ = 0;
};

inline AdManager::Shared AdManager::shared;

}  // namespace bankshot::game
