/*
 * Keeps the sound and vibration choices in two places: as text in preferences, which lasts between
 * runs, and in the static shared fields, which other behaviours read. Starting loads the saved
 * text into the shared fields; each toggle flips the shared value, swaps the visible button and
 * saves the text again.
 */
#include "frontend/SoundAndVibrationSettings.hpp"

#include "state/keys.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

namespace {
constexpr const char* kOn = "true";
constexpr const char* kOff = "false";

// Both buttons derive from one bool, so exactly one of the pair is active.
void show_pair(Object& on_btn, Object& off_btn, bool on) {
    on_btn.set_active(on);
    off_btn.set_active(!on);
}
}  // namespace

void SoundAndVibrationSettings::start() {
    Preferences& p = prefs();
    // Zero means the defaults have not been written yet. Storing 1 afterwards keeps later starts
    // from overwriting the player's choices with "true".
    if (p.get_int(keys::kFirstTimeStart) == 0) {
        p.set_string(keys::kSound, kOn);
        p.set_string(keys::kVibrate, kOn);
        p.set_int(keys::kFirstTimeStart, 1);
    }
    shared.sound_on = parse_bool(p.get_string(keys::kSound));
    shared.vibration_on = parse_bool(p.get_string(keys::kVibrate));
    show_pair(sound_on_button, sound_off_button, shared.sound_on);
    show_pair(vibration_on_button, vibration_off_button, shared.vibration_on);
}

void SoundAndVibrationSettings::toggle_sound() {
    // Tells SoundSwitch to update its listener on a fixed step; SoundSwitch lowers the flag again.
    // Vibration raises no such flag.
    shared.sound_changed = true;
    shared.sound_on = !shared.sound_on;
    show_pair(sound_on_button, sound_off_button, shared.sound_on);
    prefs().set_string(keys::kSound, shared.sound_on ? kOn : kOff);
    log().info(prefs().get_string(keys::kSound));
}

void SoundAndVibrationSettings::toggle_vibration() {
    shared.vibration_on = !shared.vibration_on;
    show_pair(vibration_on_button, vibration_off_button, shared.vibration_on);
    prefs().set_string(keys::kVibrate, shared.vibration_on ? kOn : kOff);
    log().info(prefs().get_string(keys::kVibrate));
}

BANKSHOT_REGISTER_AS(SoundAndVibrationSettings, "SoundANDVibration_Controller") {
    c.field("soundon_btn", &SoundAndVibrationSettings::sound_on_button);
    c.field("soundoff_btn", &SoundAndVibrationSettings::sound_off_button);
    c.field("vibrateon_btn", &SoundAndVibrationSettings::vibration_on_button);
    c.field("vibrateoff_btn", &SoundAndVibrationSettings::vibration_off_button);
    c.op("Soundsss", &SoundAndVibrationSettings::toggle_sound);
    c.op("Vibration", &SoundAndVibrationSettings::toggle_vibration);
    // After a reset both settings read false until start() loads the saved ones.
    c.reset([] { SoundAndVibrationSettings::shared = {}; });
}

}  // namespace bankshot::game
