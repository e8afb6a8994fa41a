// The sound and vibration settings.
#pragma once

#include "platform/objects.hpp"

namespace bankshot::game {

class SoundANDVibration_Controller : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        bool soundon = false;
        bool vibrationOn = false;
        bool change_in_sound = false;
    };
    static Shared shared;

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

inline SoundANDVibration_Controller::Shared SoundANDVibration_Controller::shared;

}  // namespace bankshot::game
