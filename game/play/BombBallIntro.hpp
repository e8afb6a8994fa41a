// The bomb ball's introduction overlay: covers the goal and other objects
// until the player presses play.
#pragma once

#include <vector>

#include "platform/objects.hpp"

namespace bankshot::game {

class BombBallIntro : public Behaviour {
public:
    // Set in the scene.
    std::vector<Object> covered;
    Object intro_panel;
    Object goal;

    // Button on the introduction panel.
    void play();

    void start() override;

private:
    Sequence restore_later();
    void uncover();
};

}  // namespace bankshot::game
