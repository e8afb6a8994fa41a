// Credits the coins of the level just finished to the wallet.
#pragma once

#include <array>

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class coin_counter : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        int getcoins = 0;
    };
    static Shared shared;

    std::array<int, 36> levelfinished{};  // level1finished ... level36finished; unused
    int score = 0;

    // Set in the scene: shows the wallet after the credit.
    Label SCORE;

    int totalcoins = 0;

    void start() override;

private:
    Sequence pay_coins_later();
    void pay_coins();
};

inline coin_counter::Shared coin_counter::shared;

}  // namespace bankshot::game
