/*
 * Sends an analytics event as soon as it starts and, four seconds later, loads the start scene;
 * the wait runs as a sequence, so it does not delay the event.
 */
#include "frontend/LogoScreen.hpp"

#include "state/keys.hpp"
#include "platform/analytics.hpp"
#include "platform/registry.hpp"
#include "platform/scene_loading.hpp"

namespace bankshot::game {

namespace {
constexpr float kLogoSeconds = 4.0f;
}  // namespace

void LogoScreen::start() {
    start_sequence(open_start_screen_later());
    analytics().send(events::kLogoScreen);
}

Sequence LogoScreen::open_start_screen_later() {
    co_await wait(kLogoSeconds);
    scenes().load(scenes::kStart);
}

BANKSHOT_REGISTER_AS(LogoScreen, "companylogoscreen") {}

}  // namespace bankshot::game
