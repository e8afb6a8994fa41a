/*
 * Keeps sound and vibration as plain records: a played sound is queued for reading, while its
 * voice number stays listed until stop_sound() removes it.
 */
#include "backend/headless/headless_backend.hpp"

#include <algorithm>

namespace bankshot::headless {

int HeadlessBackend::play_sound(const std::string& sound, float volume, bool loop) {
    sounds_.push({sound, volume, loop});
    // Incremented before use, so the first voice is 1.
    const int voice = ++last_voice_;
    playing_.push_back(voice);
    return voice;
}

void HeadlessBackend::stop_sound(int voice) { std::erase(playing_, voice); }

bool HeadlessBackend::sound_playing(int voice) const {
    return std::find(playing_.begin(), playing_.end(), voice) != playing_.end();
}

bool HeadlessBackend::vibrate() {
    ++vibrations_;
    // The request is counted even when there is no haptic device.
    return has_haptics_;
}

}  // namespace bankshot::headless
