/*
 * Moves one object to and fro at a steady speed between its own starting place and a marker. Both
 * ends are read once in start(), so moving the marker later changes nothing.
 */
#include "play/Goal_Movement.hpp"

#include "platform/registry.hpp"

namespace bankshot::game {

namespace {
constexpr double kArrivedWithin = 0.1;
}  // namespace

void Goal_Movement::start() {
    posA = childtransform.local_position();
    posB = transformB.local_position();
    nextpos = posB;
}

void Goal_Movement::update() { Move(); }

void Goal_Movement::Move() {
    const Vec3 now = move_towards(childtransform.local_position(), nextpos, speed * time().delta_time());
    childtransform.set_local_position(now);
    if (distance(now, nextpos) <= kArrivedWithin) ChangeDestination();
}

// Exact comparison works here because nextpos is only ever a copy of posA or posB.
void Goal_Movement::ChangeDestination() { nextpos = (nextpos == posA) ? posB : posA; }

BANKSHOT_REGISTER(Goal_Movement) {
    c.field("speed", &Goal_Movement::speed);
    c.field("childtransform", &Goal_Movement::childtransform);
    c.field("transformB", &Goal_Movement::transformB);
}

}  // namespace bankshot::game
