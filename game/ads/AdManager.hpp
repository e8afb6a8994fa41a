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
        bool rewarded_loaded = false;
        // What a rewarded ad pays for, set by the screens that offer one (the
        // ad manager knows none of them): the bonus round the win screen
        // asked for, or else a continue of the level in play, through the
        // level's own hook (empty while no level has one).
        bool reward_opens_bonus_round = false;
        bool reward_continues_level = false;
        std::function<void()> continue_level;
    };
    static Shared shared;

    // Called by other behaviours through AdManager::current().
    void request_banner();
    void request_interstitial();
    void request_rewarded();
    void show_interstitial_either_network();
    void show_rewarded();

    // Bound to scene controls only.
    void hide_banner();
    void request_interstitial_video();
    void show_interstitial();
    void show_interstitial_video();

    // The registered manager (it may have outlived its scene), or null.
    static AdManager* current() { return shared.instance ? shared.instance.get() : nullptr; }

    // Set in the scene.
    std::string secondary_game_id;

    AdManager();

    // Internal steps and handlers, public so that tests can name them.
    void initialize_secondary();
    void show_secondary_rewarded();
    void show_secondary_interstitial();
    void on_rewarded_loaded();
    void on_rewarded_failed_to_load(const std::string& message);
    void on_reward_earned(const Reward& reward);
    void on_rewarded_closed();
    void on_interstitial_closed();
    void on_secondary_finished(const std::string& placement, ShowResult result);

    void created() override;
    void start() override;

    // What this manager has made, for tests and the driver.
    const std::shared_ptr<BannerView>& banner() const { return banner_; }
    const std::shared_ptr<InterstitialAd>& interstitial() const { return interstitial_; }

private:
    Sequence secondary_init_later();
    // The reward routing shared by both networks: bonus round, continue, or nothing.
    void dispatch_reward(const std::string& log_line, bool write_log);
    // Takes this manager's handlers off the shared network objects.
    void disconnect_handlers();
    // The primary network's rewarded video: the one subscribed to once started.
    RewardedVideoAd& rewarded_video() { return rewarded_video_ ? *rewarded_video_ : primary_->rewarded_video(); }
    bool interstitial_ready() const { return interstitial_ && interstitial_->is_loaded(); }

    std::string app_id;
    std::shared_ptr<BannerView> banner_;
    std::string banner_id;
    std::shared_ptr<InterstitialAd> interstitial_;
    std::string interstitial_id;
    RewardedVideoAd* rewarded_video_ = nullptr;
    std::string rewarded_id;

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
