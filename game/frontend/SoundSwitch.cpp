/*
 * Copies the shared sound setting to an audio listener, once shortly after starting and again on a
 * fixed step after a toggle raises the shared change flag.
 */
#include "frontend/SoundSwitch.hpp"

#include "frontend/SoundAndVibrationSettings.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

namespace {
// Long enough for the settings behaviour of the same scene to have started.
constexpr float kApplyDelay = 0.1f;
}  // namespace

void SoundSwitch::start() { start_sequence(apply_sound_setting_later()); }

Sequence SoundSwitch::apply_sound_setting_later() {
    // Before the settings are loaded sound_on holds its default, false, which would disable the
    // listener.
    co_await wait(kApplyDelay);
    listener.set_enabled(SoundAndVibrationSettings::shared.sound_on);
}

void SoundSwitch::fixed_update() {
    if (!SoundAndVibrationSettings::shared.sound_changed) return;
    listener.set_enabled(SoundAndVibrationSettings::shared.sound_on);
    // Lowered after applying, so one toggle causes one update.
    SoundAndVibrationSettings::shared.sound_changed = false;
}

BANKSHOT_REGISTER_AS(SoundSwitch, "SoundController") {
    c.field("audd", &SoundSwitch::listener);
    c.field("checkforchange", &SoundSwitch::check_for_change);
}

}  // namespace bankshot::game
