/*
 * Reports the logo screen to analytics, waits four seconds in a sequence and then loads the start
 * scene, with no input from the player needed.
 */
#include "frontend/companylogoscreen.hpp"

#include "state/keys.hpp"
#include "platform/analytics.hpp"
#include "platform/registry.hpp"
#include "platform/scene_loading.hpp"

namespace bankshot::game {

namespace {
constexpr float kLogoSeconds = 4.0f;
}  // namespace

void companylogoscreen::start() {
    start_sequence(open_start_screen_later());
    analytics().send(events::kLogoScreen);
}

Sequence companylogoscreen::open_start_screen_later() {
    co_await wait(kLogoSeconds);
    scenes().load(scenes::kStart);
}

BANKSHOT_REGISTER(companylogoscreen) {}

}  // namespace bankshot::game
