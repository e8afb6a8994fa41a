// The special-ball selector.
#pragma once

#include "platform/objects.hpp"

namespace bankshot::game {

class Ballcontroller : public Behaviour {
public:
    // Class-wide fields.
    static inline bool ball_active = false;
    static inline bool bomoball_active = false;
    static inline bool invisibleball_active = false;

    // (the owner of this class adds the rest)
};

}  // namespace bankshot::game
