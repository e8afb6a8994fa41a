// The bonus round: falling hurdles and coins, the coin counter, the lose panel.
#pragma once

#include <vector>

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class BonusRoundController : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        bool lost = false;
    };
    static Shared shared;

    int coins_shown = 0;
    // Set in the scene.
    Object loss_panel;
    Label coins_label;
    Vec2 view_corner;
    std::vector<Template> hurdle_templates;
    Template coin_template;

    // Lose panel button: pays the round's coins into the wallet, once.
    void collect_bonus();

    void start() override;
    void update() override;

private:
    Sequence next_hurdle_and_coin();
    bool drop_hurdle();
    void drop_coin();
    float random_x();
};

inline BonusRoundController::Shared BonusRoundController::shared;

}  // namespace bankshot::game
