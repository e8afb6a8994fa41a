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

    // Set in the scene: one of each pair is shown.
    Object soundon_btn;
    Object soundoff_btn;
    Object vibrateon_btn;
    Object vibrateoff_btn;

    // Buttons.
    void Soundsss();
    void Vibration();

    void start() override;
};

}  // namespace bankshot::game
