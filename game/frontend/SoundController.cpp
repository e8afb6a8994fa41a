/*
 * Switches the audio listener to match shared.soundon, once shortly after start and again whenever
 * change_in_sound is raised.
 */
#include "frontend/SoundController.hpp"

#include "frontend/SoundANDVibration_Controller.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

namespace {
// Long enough for the settings behaviour of the same scene to have started.
constexpr float kApplyDelay = 0.1f;
}  // namespace

void SoundController::start() { start_sequence(apply_sound_setting_later()); }

Sequence SoundController::apply_sound_setting_later() {
    // Before the settings behaviour has loaded the saved choice, soundon may still hold its
    // default of false.
    co_await wait(kApplyDelay);
    audd.set_enabled(SoundANDVibration_Controller::shared.soundon);
}

void SoundController::fixed_update() {
    // Lowering the flag after applying it means later steps do nothing until the next change. Two
    // quick presses between steps simply apply the latest value.
    if (!SoundANDVibration_Controller::shared.change_in_sound) return;
    audd.set_enabled(SoundANDVibration_Controller::shared.soundon);
    SoundANDVibration_Controller::shared.change_in_sound = false;
}

BANKSHOT_REGISTER(SoundController) {
    c.field("audd", &SoundController::audd);
    c.field("checkforchange", &SoundController::checkforchange);
}

}  // namespace bankshot::game
