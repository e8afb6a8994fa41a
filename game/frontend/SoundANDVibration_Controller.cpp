/*
 * Keeps the sound and vibration choices in step between the saved strings, the class-wide flags
 * and the on/off button pairs. start() loads the strings into the flags, and each button flips its
 * flag, redraws its pair and saves the new value. SoundController and Goal read the flags from
 * shared, not from the preferences.
 */
#include "frontend/SoundANDVibration_Controller.hpp"

#include "state/keys.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

namespace {
// The choices are saved as text and read back through parse_bool(), so both spellings must stay
// ones it understands.
constexpr const char* kOn = "true";
constexpr const char* kOff = "false";

void show_pair(Object& on_btn, Object& off_btn, bool on) {
    on_btn.set_active(on);
    off_btn.set_active(!on);
}
}  // namespace

void SoundANDVibration_Controller::start() {
    Preferences& p = prefs();
    // On the first run both choices are saved as on before they are read below. Setting the key to
    // 1 keeps later starts from overwriting what the player chose.
    if (p.get_int(keys::kFirstTimeStart) == 0) {
        p.set_string(keys::kSound, kOn);
        p.set_string(keys::kVibrate, kOn);
        p.set_int(keys::kFirstTimeStart, 1);
    }
    shared.soundon = parse_bool(p.get_string(keys::kSound));
    shared.vibrationOn = parse_bool(p.get_string(keys::kVibrate));
    show_pair(soundon_btn, soundoff_btn, shared.soundon);
    show_pair(vibrateon_btn, vibrateoff_btn, shared.vibrationOn);
}

void SoundANDVibration_Controller::Soundsss() {
    // Tells SoundController::fixed_update() to apply the new value; it lowers the flag again
    // afterwards. Vibration needs no such signal because Goal checks vibrationOn at the moment of
    // use.
    shared.change_in_sound = true;
    shared.soundon = !shared.soundon;
    show_pair(soundon_btn, soundoff_btn, shared.soundon);
    prefs().set_string(keys::kSound, shared.soundon ? kOn : kOff);
    log().info(prefs().get_string(keys::kSound));
}

void SoundANDVibration_Controller::Vibration() {
    shared.vibrationOn = !shared.vibrationOn;
    show_pair(vibrateon_btn, vibrateoff_btn, shared.vibrationOn);
    prefs().set_string(keys::kVibrate, shared.vibrationOn ? kOn : kOff);
    log().info(prefs().get_string(keys::kVibrate));
}

BANKSHOT_REGISTER(SoundANDVibration_Controller) {
    c.field("soundon_btn", &SoundANDVibration_Controller::soundon_btn);
    c.field("soundoff_btn", &SoundANDVibration_Controller::soundoff_btn);
    c.field("vibrateon_btn", &SoundANDVibration_Controller::vibrateon_btn);
    c.field("vibrateoff_btn", &SoundANDVibration_Controller::vibrateoff_btn);
    c.op("Soundsss", &SoundANDVibration_Controller::Soundsss);
    c.op("Vibration", &SoundANDVibration_Controller::Vibration);
    c.reset([] { SoundANDVibration_Controller::shared = {}; });
}

}  // namespace bankshot::game
