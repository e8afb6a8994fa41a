/*
 * Drops a bonus coin until the player touches it, then flies it to the counter, where its value is
 * added to the saved total and the coin is destroyed. Caught coins are also listed class-wide, so
 * their worth can be claimed before they arrive.
 */
#include "results/BonusCoin.hpp"

#include "state/keys.hpp"
#include "state/sums.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

void BonusCoin::start() {
    FallingObject::start();
    collected = false;
    target = kCounterPoint;
    position = object().position().xy();
    body_ = object().body();
}

void BonusCoin::update() {
    if (!collected) {
        // Missed: it falls on out of sight for good.
        fall(fall_speed);
        return;
    }

    Object self = object();
    const Vec2 next = move_towards(self.position().xy(), target, fly_speed * time().delta_time());
    self.set_position({next.x, next.y, 0.0f});

    // Arrival is judged on x alone, as the counter sits at a fixed x.
    const Vec2 at = body_ ? body_.position() : self.position().xy();
    if (at.x == target.x) {
        bonus_total = add_saturated(prefs().get_int(keys::kBonusCoins), kValue);
        prefs().set_int(keys::kBonusCoins, bonus_total);
        destroy(self);
    }
}

void BonusCoin::collision_begin(Object other) {
    if (!other.exists() || other.tag() != tags::kPlayer) return;
    pickup_sound.play();
    // Listed on the first touch only; further contacts just replay the sound.
    if (!collected) shared.flying.push_back(Ref<BonusCoin>(self<BonusCoin>()));
    collected = true;
}

int BonusCoin::take_flying() {
    int owed = 0;
    for (const auto& ref : shared.flying) {
        BonusCoin* coin = ref.get();
        if (!coin || !coin->collected) continue;
        owed = add_saturated(owed, kValue);
        // Clearing the flag keeps this coin from also paying on arrival in update.
        coin->collected = false;
        coin->destroy(coin->object());
    }
    shared.flying.clear();
    // Nothing is saved here: three coins in flight return 30, and the caller must credit it.
    return owed;
}

BANKSHOT_REGISTER_AS(BonusCoin, "Coin_OnBonusRound") {
    c.field("speedfortrans", &BonusCoin::fall_speed);
    c.field("speed", &BonusCoin::fly_speed);
    c.field("target", &BonusCoin::target);
    c.field("audd", &BonusCoin::pickup_sound);
    c.reset([] { BonusCoin::shared = {}; });
}

}  // namespace bankshot::game
