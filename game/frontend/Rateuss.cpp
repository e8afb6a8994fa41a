/*
 * Runs the rating dialog: a star button lights the row up to that star and shows a verdict, and
 * the other buttons open the store page or leave for another scene. The chosen number of stars is
 * neither saved nor sent, it only changes what is on screen.
 */
#include "frontend/Rateuss.hpp"

#include "state/keys.hpp"
#include "platform/analytics.hpp"
#include "platform/build_settings.hpp"
#include "platform/device.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/scene_loading.hpp"

namespace bankshot::game {

// The null verdict leaves the review text as the scene set it.
void Rateuss::start() { light_stars(0, nullptr); }

// Every star is set each time, so the result does not depend on what was lit.
void Rateuss::light_stars(int lit, const char* verdict) {
    Object* stars[] = {&satr1, &satr2, &satr3, &satr4, &satr5};
    // With lit = 3, indexes 0 to 2 are switched on and 3 and 4 off; with 0 the whole row goes
    // dark.
    for (int i = 0; i < 5; ++i) stars[i]->set_active(i < lit);
    if (verdict) review_txt.set_text(verdict);
}

void Rateuss::star1rating() { light_stars(1, "Very Bad"); }
void Rateuss::star2rating() { light_stars(2, "Bad"); }
void Rateuss::star3rating() { light_stars(3, "Average"); }
void Rateuss::star4rating() { light_stars(4, "Good !"); }
void Rateuss::star5rating() { light_stars(5, "Excellent"); }

void Rateuss::rateus() {
    // Goal::start() sets this key back to 0 on levels divisible by six.
    prefs().set_int(keys::kFeedCloser, 1);
    device().open_url(build_settings::kStoreUrl);
    analytics().send(events::kRateUs);
}

// Sets the same closing key as rateus(), but also clears kVal and moves on to the win screen.
// Home() writes no key at all.
void Rateuss::Later() {
    prefs().set_int(keys::kFeedCloser, 1);
    prefs().set_int(keys::kVal, 0);
    analytics().send(events::kRateUsLater);
    scenes().load(scenes::kWinScreen);
}

void Rateuss::Home() { scenes().load(scenes::kStart); }

BANKSHOT_REGISTER(Rateuss) {
    c.field("satr1", &Rateuss::satr1);
    c.field("satr2", &Rateuss::satr2);
    c.field("satr3", &Rateuss::satr3);
    c.field("satr4", &Rateuss::satr4);
    c.field("satr5", &Rateuss::satr5);
    c.field("thisone", &Rateuss::thisone);
    c.field("review_txt", &Rateuss::review_txt);
    c.field("canvas1", &Rateuss::canvas1);
    c.field("canvas2", &Rateuss::canvas2);
    c.field("canvas3", &Rateuss::canvas3);
    c.field("canvas4", &Rateuss::canvas4);
    c.op("star1rating", &Rateuss::star1rating);
    c.op("star2rating", &Rateuss::star2rating);
    c.op("star3rating", &Rateuss::star3rating);
    c.op("star4rating", &Rateuss::star4rating);
    c.op("star5rating", &Rateuss::star5rating);
    c.op("rateus", &Rateuss::rateus);
    c.op("Later", &Rateuss::Later);
    c.op("Home", &Rateuss::Home);
}

}  // namespace bankshot::game
