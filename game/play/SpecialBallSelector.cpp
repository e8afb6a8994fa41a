/*
 * Keeps the stock of special balls in the preferences and decides which of three launchers is
 * shown. Choosing a special ball spends one from the stock and sets class-wide flags; the
 * per-frame update turns those flags into the visible launcher and refreshes labels and buttons
 * from the stock. The static end functions only change flags, so the launcher switches at the next
 * update. Level gifts arrive through a delayed sequence after start.
 */
#include "play/SpecialBallSelector.hpp"

#include "play/Goal.hpp"
#include "state/keys.hpp"
#include "state/sums.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/text_log.hpp"

namespace bankshot::game {

namespace {
// Long enough for the goal to have published the level number.
constexpr float kReadLevelDelay = 0.1f;

// A level's free ball tops an empty stock up to one; it never takes away
// balls the player bought.
void grant_one(Preferences& prefs, const char* key) {
    if (prefs.get_int(key) < 1) prefs.set_int(key, 1);
}
}  // namespace

void SpecialBallSelector::start() { start_sequence(grant_level_gifts_later()); }

Sequence SpecialBallSelector::grant_level_gifts_later() {
    co_await wait(kReadLevelDelay);
    // Until this runs level_ is 0, so update leaves the invisible-ball label and button alone.
    level_ = Goal::shared.current_level;
    log().info("level " + to_text(level_));
    // Equality, not a minimum: level 12 tops up bombs, level 13 does not.
    if (level_ == kBombGiftLevel) grant_one(prefs(), keys::kBombs);
    if (level_ == kInvisibleLevel) grant_one(prefs(), keys::kInvisibleBalls);
}

// The stock is read afresh each frame, so a ball granted, spent or given back elsewhere shows
// without any notification.
void SpecialBallSelector::update() {
    bombs_ = prefs().get_int(keys::kBombs);
    invisibles_ = prefs().get_int(keys::kInvisibleBalls);

    bombs_label.set_text(to_text(bombs_));
    const bool manages_invisible = level_ >= kInvisibleLevel;
    if (manages_invisible) invisibles_label.set_text(to_text(invisibles_));
    bomb_button.set_interactable(bombs_ >= 1);
    if (manages_invisible) invisible_button.set_interactable(invisibles_ >= 1);

    // Later flags win; with none set the scene's own launcher stays shown.
    if (shared.plain_ball_shown) show_launchers(true, false, false);
    // Each call sets all three launchers, so a later call fully undoes an earlier one: with the
    // plain and bomb flags both set, the bomb launcher ends up shown.
    if (shared.bomb_ball_chosen) show_launchers(false, true, false);
    if (shared.invisible_ball_chosen) show_launchers(false, false, true);
}

void SpecialBallSelector::show_launchers(bool normal, bool bomb_ball, bool invisible) {
    plain_launcher.set_active(normal);
    bomb_launcher.set_active(bomb_ball);
    invisible_launcher.set_active(invisible);
}

// Being static, it reaches search and preferences through the given world. It leaves the selection
// flags alone; the caller clears them.
void SpecialBallSelector::give_back_unlaunched(World& world, const char* tag, const char* stock_key) {
    if (world.find_with_tag(tag).exists()) return;  // launched: it is in play
    Preferences& p = world.prefs();
    p.set_int(stock_key, add_saturated(p.get_int(stock_key), 1));
}

void SpecialBallSelector::choose_bomb() { select_special(true); }

void SpecialBallSelector::choose_invisible() { select_special(false); }

// Choosing a special ball spends one of its stock; choosing the one already
// chosen must not spend another.
void SpecialBallSelector::select_special(bool bomb_ball) {
    // The flag stays set until the ball's turn ends, so a second press returns here before the
    // stock is touched.
    if (bomb_ball ? shared.bomb_ball_chosen : shared.invisible_ball_chosen) return;
    const char* key = bomb_ball ? keys::kBombs : keys::kInvisibleBalls;
    int& stock = bomb_ball ? bombs_ : invisibles_;
    // Reads the stored count again, as the copy from the last update may be out of date.
    stock = prefs().get_int(key);
    if (stock <= 0) return;
    shared.plain_ball_shown = false;
    // Exactly one special flag is set from here on. With a stock of 1, the count saved below is 0
    // and the next update disables the button.
    shared.bomb_ball_chosen = bomb_ball;
    shared.invisible_ball_chosen = !bomb_ball;
    stock -= 1;
    prefs().set_int(key, stock);
}

void SpecialBallSelector::end_bomb_ball() {
    shared.bomb_ball_chosen = false;
    shared.plain_ball_shown = true;
}

void SpecialBallSelector::end_invisible_ball() {
    shared.invisible_ball_chosen = false;
    shared.plain_ball_shown = true;
}

BANKSHOT_REGISTER_AS(SpecialBallSelector, "Ballcontroller") {
    c.field("bombbtn", &SpecialBallSelector::bomb_button);
    c.field("invisble_ball_btn", &SpecialBallSelector::invisible_button);
    c.field("ball", &SpecialBallSelector::plain_launcher);
    c.field("bobmball", &SpecialBallSelector::bomb_launcher);
    c.field("invisble_ball", &SpecialBallSelector::invisible_launcher);
    c.field("number_of_bombs", &SpecialBallSelector::bombs_label);
    c.field("number_of_invisbleballs", &SpecialBallSelector::invisibles_label);
    c.op("bomb", &SpecialBallSelector::choose_bomb);
    c.op("invisbleball", &SpecialBallSelector::choose_invisible);
    c.reset([] { SpecialBallSelector::shared = {}; });
}

}  // namespace bankshot::game
