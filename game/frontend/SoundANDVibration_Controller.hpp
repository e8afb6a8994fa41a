// The sound and vibration settings.
#pragma once

#include "platform/objects.hpp"

namespace bankshot::game {

class SoundANDVibration_Controller : public Behaviour {
public:
    // Class-wide fields.
    static inline bool soundon = false;
    static inline bool vibrationOn = false;
    static inline bool change_in_sound = false;

    // (the owner of this class adds the rest)
};

}  // namespace bankshot::game
