#include "play/Ballcontroller.hpp"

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
    // A stock of 0 becomes 1, while a stock of 3 stays 3.
    if (prefs.get_int(key) < 1) prefs.set_int(key, 1);
}
}  // namespace

void Ballcontroller::start() { start_sequence(grant_level_gifts_later()); }

Sequence Ballcontroller::grant_level_gifts_later() {
    co_await wait(kReadLevelDelay);
    // Until this runs levelnumber is 0, so update() treats the first frames as a level below both
    // gift levels.
    levelnumber = Goal::shared.public_levelnum;
    log().info("level " + to_text(levelnumber));
    if (levelnumber == kBombGiftLevel) grant_one(prefs(), keys::kBombs);
    if (levelnumber == kInvisibleLevel) grant_one(prefs(), keys::kInvisibleBalls);
}

void Ballcontroller::update() {
    bombs = prefs().get_int(keys::kBombs);
    invisibleballs = prefs().get_int(keys::kInvisibleBalls);

    number_of_bombs.set_text(to_text(bombs));
    // Below level 20 the invisible-ball label and button are left just as the scene set them.
    const bool manages_invisible = levelnumber >= kInvisibleLevel;
    if (manages_invisible) number_of_invisbleballs.set_text(to_text(invisibleballs));
    bombbtn.set_interactable(bombs >= 1);
    if (manages_invisible) invisble_ball_btn.set_interactable(invisibleballs >= 1);

    // Later flags win; with none set the scene's own launcher stays shown.
    if (shared.ball_active) show_launchers(true, false, false);
    if (shared.bomoball_active) show_launchers(false, true, false);
    if (shared.invisibleball_active) show_launchers(false, false, true);
}

void Ballcontroller::show_launchers(bool normal, bool bomb_ball, bool invisible) {
    ball.set_active(normal);
    bobmball.set_active(bomb_ball);
    invisble_ball.set_active(invisible);
}

void Ballcontroller::give_back_unlaunched(World& world, const char* tag, const char* stock_key) {
    if (world.find_with_tag(tag).exists()) return;  // launched: it is in play
    Preferences& p = world.prefs();
    p.set_int(stock_key, add_saturated(p.get_int(stock_key), 1));
}

void Ballcontroller::bomb() { select_special(true); }

void Ballcontroller::invisbleball() { select_special(false); }

// Choosing a special ball spends one of its stock; choosing the one already
// chosen must not spend another.
void Ballcontroller::select_special(bool bomb_ball) {
    if (bomb_ball ? shared.bomoball_active : shared.invisibleball_active) return;
    const char* key = bomb_ball ? keys::kBombs : keys::kInvisibleBalls;
    int& stock = bomb_ball ? bombs : invisibleballs;
    stock = prefs().get_int(key);
    if (stock <= 0) return;
    shared.ball_active = false;
    shared.bomoball_active = bomb_ball;
    shared.invisibleball_active = !bomb_ball;
    stock -= 1;
    prefs().set_int(key, stock);
}

void Ballcontroller::end_bomb_ball() {
    shared.bomoball_active = false;
    shared.ball_active = true;
}

void Ballcontroller::end_invisible_ball() {
    shared.invisibleball_active = false;
    shared.ball_active = true;
}

BANKSHOT_REGISTER(Ballcontroller) {
    c.field("bombbtn", &Ballcontroller::bombbtn);
    c.field("invisble_ball_btn", &Ballcontroller::invisble_ball_btn);
    c.field("ball", &Ballcontroller::ball);
    c.field("bobmball", &Ballcontroller::bobmball);
    c.field("invisble_ball", &Ballcontroller::invisble_ball);
    c.field("number_of_bombs", &Ballcontroller::number_of_bombs);
    c.field("number_of_invisbleballs", &Ballcontroller::number_of_invisbleballs);
    c.op("bomb", &Ballcontroller::bomb);
    c.op("invisbleball", &Ballcontroller::invisbleball);
    c.reset([] { Ballcontroller::shared = {}; });
}

}  // namespace bankshot::game
