// Pays a scene-set number of coins into the wallet when it starts.
#pragma once

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class Coin_Controller : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        int publiccoins = 0;
    };
    static Shared shared;

    // Set in the scene.
    int Coins = 0;
    Label coinss;

    int getcoin = 0;

    void start() override;
};

inline Coin_Controller::Shared Coin_Controller::shared;

}  // namespace bankshot::game
