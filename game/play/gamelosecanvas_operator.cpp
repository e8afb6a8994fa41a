/*
 * Handles a retry by showing the input object again, unless the goal's ballbecomeless flag is set,
 * and counts calls to watchad(). Its gamelose flag is separate from the one in ground that
 * triggers the delayed loss.
 */
#include "play/gamelosecanvas_operator.hpp"

#include "play/Goal.hpp"
#include "state/keys.hpp"
#include "platform/registry.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

void gamelosecanvas_operator::start() {
    handmotion = find(names::kGameTutorial);
    shared.gamelose = false;
}

void gamelosecanvas_operator::Retry() {
    log().info(to_text(Goal::shared.ballbecomeless));
    // With ballbecomeless set, a call only writes the log line. ground::Retry() clears that flag,
    // so if both handlers run on one press, their order decides whether this branch is taken.
    if (!Goal::shared.ballbecomeless) {
        shared.gamelose = false;
        Inputfield.set_active(true);
    }
}

void gamelosecanvas_operator::watchad() { numberofadswatched += 1; }

BANKSHOT_REGISTER(gamelosecanvas_operator) {
    c.field("lose_canvas", &gamelosecanvas_operator::lose_canvas);
    c.field("Inputfield", &gamelosecanvas_operator::Inputfield);
    c.field("numberofadswatched", &gamelosecanvas_operator::numberofadswatched);
    c.field("levelnum", &gamelosecanvas_operator::levelnum);
    c.field("retrybtn", &gamelosecanvas_operator::retrybtn);
    c.field("Watchad", &gamelosecanvas_operator::Watchad);
    c.field("balls", &gamelosecanvas_operator::balls);
    c.field("rgb", &gamelosecanvas_operator::rgb);
    c.field("color", &gamelosecanvas_operator::color);
    c.op("Retry", &gamelosecanvas_operator::Retry);
    c.op("watchad", &gamelosecanvas_operator::watchad);
    c.reset([] { gamelosecanvas_operator::shared = {}; });
}

}  // namespace bankshot::game
