// The bonus round: falling hurdles and coins, the coin counter, the lose panel.
#pragma once

#include <vector>

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class BonusRound_Controller : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        bool Lose = false;
    };
    static Shared shared;

    int coinsss = 0;
    // Set in the scene.
    Object losecanvas;
    Label coin_text;
    Vec2 screenbounds;
    std::vector<Template> prefs;  // hurdle templates
    Template coin_pref;

    // Lose panel button: pays the round's coins into the wallet, once.
    void CollectBonus();

    void start() override;
    void update() override;

private:
    Sequence next_hurdle_and_coin();
    bool Initiator();
    void Coin_Initiator();
    float random_x();
};

inline BonusRound_Controller::Shared BonusRound_Controller::shared;

}  // namespace bankshot::game
