// The loss panel's own retry handler and ad-press counter.
#pragma once

#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::game {

class LossPanel : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        bool shown = false;
    };
    static Shared shared;

    // Set in the scene.
    Object panel;
    Object aim_input;
    int ads_watched = 0;
    int level_number = 2;
    Object retry_button;
    Object watch_ad_button;
    int balls = 0;
    Color rgb;
    Color color;

    Object tutorial_hand;  // "gametutorial", looked up at start; may be empty

    void retry();
    void count_ad_watched();

    void start() override;
};

inline LossPanel::Shared LossPanel::shared;

}  // namespace bankshot::game
