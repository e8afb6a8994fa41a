// The two advertising networks, as the ad manager uses them. Their events
// are always delivered on the game thread, during a frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bankshot {

// A list of handlers. connect() returns a token that disconnect() takes, so
// a subscriber that goes away can take its handler off again.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = unsigned long long;

    Token connect(Handler handler) {
        const Token token = ++last_token_;
        handlers_.push_back({token, std::move(handler)});
        return token;
    }
    void disconnect(Token token) {
        std::erase_if(handlers_, [token](const auto& h) { return h.first == token; });
    }
    std::size_t size() const { return handlers_.size(); }

    // Calls every handler connected at the moment of the call, in order.
    void raise(Args... args) const {
        auto copy = handlers_;
        for (auto& h : copy) h.second(args...);
    }

private:
    std::vector<std::pair<Token, Handler>> handlers_;
    Token last_token_ = 0;
};

// Built fresh for every load; the game sets no keywords or targeting.
struct AdRequest {};

enum class BannerSize { Standard };
enum class BannerPosition { Bottom, Top };

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void load(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
    virtual bool visible() const = 0;
};

class InterstitialAd {
public:
    virtual ~InterstitialAd() = default;
    virtual void load(const AdRequest& request) = 0;
    virtual bool is_loaded() const = 0;
    virtual void show() = 0;
    virtual void destroy() = 0;
    Event<> closed;
};

struct Reward {
    std::string type;
    double amount = 0.0;
};

// The network's single shared rewarded-video object.
class RewardedVideoAd {
public:
    virtual ~RewardedVideoAd() = default;
    virtual void load(const AdRequest& request, const std::string& ad_unit_id) = 0;
    virtual bool is_loaded() const = 0;
    virtual void show() = 0;
    Event<> loaded;
    Event<std::string> failed_to_load;
    Event<Reward> rewarded;
    Event<> closed;
};

class PrimaryAdNetwork {
public:
    virtual ~PrimaryAdNetwork() = default;
    virtual void initialize(std::function<void()> on_complete) = 0;
    virtual std::shared_ptr<BannerView> create_banner(const std::string& ad_unit_id, BannerSize size,
                                                      BannerPosition position) = 0;
    virtual std::shared_ptr<InterstitialAd> create_interstitial(const std::string& ad_unit_id) = 0;
    virtual RewardedVideoAd& rewarded_video() = 0;
};

enum class ShowResult { Finished, Skipped, Failed };

class SecondaryAdNetwork {
public:
    virtual ~SecondaryAdNetwork() = default;
    virtual void initialize(const std::string& game_id, bool test_mode) = 0;
    // An empty placement is the network's default (interstitial) placement.
    virtual bool is_ready(const std::string& placement = "") const = 0;
    virtual void show(const std::string& placement = "") = 0;
    // How a shown ad ended: placement id and result.
    Event<std::string, ShowResult> finished;
};

}  // namespace bankshot
