// Applies the sound setting to the scene's audio listener.
#pragma once

#include "platform/audio.hpp"
#include "platform/objects.hpp"

namespace bankshot::game {

class SoundSwitch : public Behaviour {
public:
    // Set in the scene.
    AudioListener listener;
    bool check_for_change = false;  // unused

    void start() override;
    void fixed_update() override;

private:
    Sequence apply_sound_setting_later();
};

}  // namespace bankshot::game
