// Pays a scene-set number of coins into the wallet when it starts.
#pragma once

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class Coin_Controller : public Behaviour {
public:
    // Class-wide fields.
    static inline int publiccoins = 0;

    // Set in the scene.
    int Coins = 0;
    Label coinss;

    int getcoin = 0;

    void start() override;
};

}  // namespace bankshot::game
