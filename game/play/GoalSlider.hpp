// Slides a goal back and forth between its start point and a marker.
#pragma once

#include "play/Shuttle.hpp"
#include "platform/objects.hpp"

namespace bankshot::game {

class GoalSlider : public Behaviour {
public:
    // Set in the scene.
    float speed = 0.0f;
    Object mover;    // the object that moves
    Object far_end;  // marks the far end; shares the mover's parent

    void start() override;
    void update() override;

private:
    Shuttle path_;
};

}  // namespace bankshot::game
