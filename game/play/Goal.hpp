// The goal of a level: counts balls in, completes the level.
#pragma once

#include <vector>

#include "platform/objects.hpp"

namespace bankshot::game {

class Goal : public Behaviour {
public:
    // Class-wide fields.
    static inline int public_levelnum = 0;
    static inline int no_ball = 0;
    static inline bool playinggame = false;
    static inline bool ballbecomeless = false;
    static inline std::vector<Object> list;

    // (the owner of this class adds the rest)
};

}  // namespace bankshot::game
