// A laser that blinks, fires its beam and closes, in an endless cycle.
#pragma once

#include "platform/objects.hpp"

namespace bankshot::game {

class Laser_Operator : public Behaviour {
public:
    // Class-wide fields.
    static inline bool retry = false;

    // (the owner of this class adds the rest)
};

}  // namespace bankshot::game
