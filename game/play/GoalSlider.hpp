// Slides a goal back and forth between its start point and a marker.
#pragma once

#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::game {

class GoalSlider : public Behaviour {
public:
    // Set in the scene.
    float speed = 0.0f;
    Object mover;  // the object that moves
    Object far_end;      // marks the far end; shares the mover's parent

    void start() override;
    void update() override;

private:
    void move();
    void turn_back();

    Vec3 start_point;
    Vec3 end_point;
    Vec3 heading_to;
};

}  // namespace bankshot::game
