// The sound and vibration settings.
#pragma once

#include "platform/objects.hpp"

namespace bankshot::game {

class SoundAndVibrationSettings : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        bool sound_on = false;
        bool vibration_on = false;
        bool sound_changed = false;
    };
    static Shared shared;

    // Set in the scene: one of each pair is shown.
    Object sound_on_button;
    Object sound_off_button;
    Object vibration_on_button;
    Object vibration_off_button;

    // Buttons.
    void toggle_sound();
    void toggle_vibration();

    void start() override;
};

inline SoundAndVibrationSettings::Shared SoundAndVibrationSettings::shared;

}  // namespace bankshot::game
