// Credits the coins of the level just finished to the wallet.
#pragma once

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class LevelCoinCredit : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        int owed = 0;
    };
    static Shared shared;

    // Set in the scene: shows the wallet after the credit.
    Label wallet_label;

    int wallet = 0;

    void start() override;

private:
    Sequence pay_coins_later();
    void pay_coins();
};

inline LevelCoinCredit::Shared LevelCoinCredit::shared;

}  // namespace bankshot::game
