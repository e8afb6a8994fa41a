// Slides a goal back and forth between its start point and a marker.
#pragma once

#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::game {

class Goal_Movement : public Behaviour {
public:
    // Set in the scene.
    float speed = 0.0f;
    Object childtransform;  // the object that moves
    Object transformB;      // marks the far end; shares the mover's parent

    void start() override;
    void update() override;

private:
    void Move();
    void ChangeDestination();

    Vec3 posA;
    Vec3 posB;
    Vec3 nextpos;
};

}  // namespace bankshot::game
