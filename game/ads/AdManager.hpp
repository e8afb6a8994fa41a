// The one behaviour through which the game shows advertising.
#pragma once

#include <memory>
#include <string>

#include "platform/ads.hpp"
#include "platform/objects.hpp"

namespace bankshot::game {

class AdManager : public Behaviour {
public:
    // Class-wide fields.
    static inline Strong<AdManager> instance;
    static inline bool Adloaded = false;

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

    // The live, registered manager, or null when there is none.
    static AdManager* current() { return instance ? instance.get() : nullptr; }

    // (the owner of this class adds the rest: fields, handlers, created/start)
};

}  // namespace bankshot::game
