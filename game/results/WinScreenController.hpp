// The level-complete screen.
#pragma once

#include "platform/objects.hpp"

namespace bankshot::game {

class WinScreenController : public Behaviour {
public:
    // Class-wide fields.
    static inline bool playbonusround = false;

    // (the owner of this class adds the rest)
};

}  // namespace bankshot::game
