// Credits the coins of the level just finished to the wallet.
#pragma once

#include <array>

#include "platform/objects.hpp"
#include "platform/ui.hpp"

namespace bankshot::game {

class coin_counter : public Behaviour {
public:
    // Class-wide fields.
    static inline int getcoins = 0;

    std::array<int, 36> levelfinished{};  // level1finished ... level36finished; unused
    int score = 0;

    // Set in the scene: shows the wallet after the credit.
    Label SCORE;

    int totalcoins = 0;

    void start() override;

private:
    Sequence scorerukkrakho();
    void starttheps();
};

}  // namespace bankshot::game
