// The bomb ball's introduction overlay: covers the goal and other objects
// until the player presses play.
#pragma once

#include <vector>

#include "platform/objects.hpp"

namespace bankshot::game {

class BombBallIntro : public Behaviour {
public:
    // Set in the scene.
    std::vector<Object> objects_to_close;
    Object objs_on_intro;
    Object goal_get;

    // Button on the introduction panel.
    void play();

    void start() override;

private:
    Sequence restore_later();
    void thisfunction();
};

}  // namespace bankshot::game
