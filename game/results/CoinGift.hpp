// Pays a scene-set number of coins into the wallet when it starts.
#pragma once

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class CoinGift : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        int last_gift = 0;
    };
    static Shared shared;

    // Set in the scene.
    int coins = 0;
    Label wallet_label;

    int wallet = 0;

    void start() override;
};

inline CoinGift::Shared CoinGift::shared;

}  // namespace bankshot::game
