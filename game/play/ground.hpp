// The floor of a level: loss on contact, retry, continue, pause, home, back.
#pragma once

#include "platform/objects.hpp"

namespace bankshot::game {

class ground : public Behaviour {
public:
    // Class-wide fields.
    static inline Strong<ground> instance;
    static inline bool cameonground = false;
    static inline bool gamelose = false;
    static inline bool retry = false;
    static inline bool lostthegame = false;
    static inline bool watchedcompleteAd = false;

    // Called by the ad manager when a rewarded ad pays out during play.
    void WatchedAd();

    // (the owner of this class adds the rest)
};

}  // namespace bankshot::game
