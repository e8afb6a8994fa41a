/*
 * Readies the loss state at start and handles two button operations: a retry that reopens aiming,
 * and a press that adds to the ad count. Retry depends on the goal's class-wide scored flag.
 */
#include "play/LossPanel.hpp"

#include "play/Goal.hpp"
#include "state/keys.hpp"
#include "platform/registry.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

void LossPanel::start() {
    tutorial_hand = find(names::kGameTutorial);
    shared.shown = false;
}

void LossPanel::retry() {
    log().info(to_text(Goal::shared.ball_scored));
    // After a scored ball the press only logs: the shown flag and the aim input stay as they were.
    if (!Goal::shared.ball_scored) {
        shared.shown = false;
        aim_input.set_active(true);
    }
}

void LossPanel::count_ad_watched() { ads_watched += 1; }

BANKSHOT_REGISTER_AS(LossPanel, "gamelosecanvas_operator") {
    c.field("lose_canvas", &LossPanel::panel);
    c.field("Inputfield", &LossPanel::aim_input);
    c.field("numberofadswatched", &LossPanel::ads_watched);
    c.field("levelnum", &LossPanel::level_number);
    c.field("retrybtn", &LossPanel::retry_button);
    c.field("Watchad", &LossPanel::watch_ad_button);
    c.field("balls", &LossPanel::balls);
    c.field("rgb", &LossPanel::rgb);
    c.field("color", &LossPanel::color);
    c.op("Retry", &LossPanel::retry);
    c.op("watchad", &LossPanel::count_ad_watched);
    c.reset([] { LossPanel::shared = {}; });
}

}  // namespace bankshot::game
