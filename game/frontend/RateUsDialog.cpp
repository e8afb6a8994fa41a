/*
 * Runs a five-star dialog whose rating is display only: each star handler passes a count and a
 * word to one painter, and neither is saved or sent. The store and postpone handlers set the same
 * preference flag, so that key alone does not tell them apart; only postponing also zeroes a
 * second key and changes scene.
 */
#include "frontend/RateUsDialog.hpp"

#include "state/keys.hpp"
#include "platform/analytics.hpp"
#include "platform/build_settings.hpp"
#include "platform/device.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/scene_loading.hpp"

namespace bankshot::game {

// Zero lit stars with a null verdict clears the row but leaves the label's text as the scene set
// it.
void RateUsDialog::start() { light_stars(0, nullptr); }

// Every star is set each time, so the result does not depend on what was lit.
void RateUsDialog::light_stars(int lit, const char* verdict) {
    // Pointers, so the loop switches the member objects themselves rather than copies.
    Object* stars[] = {&star1, &star2, &star3, &star4, &star5};
    // With lit = 3, indexes 0 to 2 turn on and 3 and 4 turn off; a lower rating after a higher one
    // therefore clears the extra stars.
    for (int i = 0; i < 5; ++i) stars[i]->set_active(i < lit);
    if (verdict) verdict_label.set_text(verdict);
}

void RateUsDialog::rate_1() { light_stars(1, "Very Bad"); }
void RateUsDialog::rate_2() { light_stars(2, "Bad"); }
void RateUsDialog::rate_3() { light_stars(3, "Average"); }
void RateUsDialog::rate_4() { light_stars(4, "Good !"); }
void RateUsDialog::rate_5() { light_stars(5, "Excellent"); }

// Loads no scene, so the dialog's own scene stays loaded behind the store page.
void RateUsDialog::open_store_page() {
    prefs().set_int(keys::kFeedCloser, 1);
    device().open_url(build_settings::kStoreUrl);
    analytics().send(events::kRateUs);
}

void RateUsDialog::later() {
    prefs().set_int(keys::kFeedCloser, 1);
    prefs().set_int(keys::kVal, 0);
    analytics().send(events::kRateUsLater);
    scenes().load(scenes::kWinScreen);
}

void RateUsDialog::home() { scenes().load(scenes::kStart); }

BANKSHOT_REGISTER_AS(RateUsDialog, "Rateuss") {
    c.field("satr1", &RateUsDialog::star1);
    c.field("satr2", &RateUsDialog::star2);
    c.field("satr3", &RateUsDialog::star3);
    c.field("satr4", &RateUsDialog::star4);
    c.field("satr5", &RateUsDialog::star5);
    c.field("thisone", &RateUsDialog::dialog);
    c.field("review_txt", &RateUsDialog::verdict_label);
    c.field("canvas1", &RateUsDialog::panel1);
    c.field("canvas2", &RateUsDialog::panel2);
    c.field("canvas3", &RateUsDialog::panel3);
    c.field("canvas4", &RateUsDialog::panel4);
    c.op("star1rating", &RateUsDialog::rate_1);
    c.op("star2rating", &RateUsDialog::rate_2);
    c.op("star3rating", &RateUsDialog::rate_3);
    c.op("star4rating", &RateUsDialog::rate_4);
    c.op("star5rating", &RateUsDialog::rate_5);
    c.op("rateus", &RateUsDialog::open_store_page);
    c.op("Later", &RateUsDialog::later);
    c.op("Home", &RateUsDialog::home);
}

}  // namespace bankshot::game
