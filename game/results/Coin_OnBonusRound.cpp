/*
 * Lets a coin fall until the player touches it, then flies it to the counter point and adds its
 * value to kBonusCoins on arrival. Coins caught but not yet arrived are listed in shared.flying,
 * so take_flying() can pay them out early when the round is settled.
 */
#include "results/Coin_OnBonusRound.hpp"

#include "state/keys.hpp"
#include "state/sums.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

void Coin_OnBonusRound::start() {
    FallingObject::start();
    collected = false;
    target = kCounterPoint;
    position = object().position().xy();
    rbb = object().body();
}

void Coin_OnBonusRound::update() {
    if (!collected) {
        // Missed: it falls on out of sight for good.
        fall(speedfortrans);
        return;
    }

    Object self = object();
    const Vec2 next = move_towards(self.position().xy(), target, speed * time().delta_time());
    self.set_position({next.x, next.y, 0.0f});

    // Arrival is judged on x alone, as the counter sits at a fixed x.
    const Vec2 at = rbb ? rbb.position() : self.position().xy();
    // The comparison is exact, so the move has to end on target.x itself, not merely near it.
    if (at.x == target.x) {
        coins = add_saturated(prefs().get_int(keys::kBonusCoins), kValue);
        prefs().set_int(keys::kBonusCoins, coins);
        destroy(self);
    }
}

void Coin_OnBonusRound::collision_begin(Object other) {
    if (!other.exists() || other.tag() != tags::kPlayer) return;
    audd.play();
    // Tested before the flag is set, so a second touch replays the sound but does not list the
    // coin twice.
    if (!collected) shared.flying.push_back(Ref<Coin_OnBonusRound>(self<Coin_OnBonusRound>()));
    collected = true;
}

int Coin_OnBonusRound::take_flying() {
    int owed = 0;
    for (const auto& ref : shared.flying) {
        Coin_OnBonusRound* coin = ref.get();
        // Skips coins that no longer exist, so only those still owed are counted.
        if (!coin || !coin->collected) continue;
        owed = add_saturated(owed, kValue);
        // Clearing the flag sends update() back to its falling branch, so the coin cannot also
        // credit itself on arrival.
        coin->collected = false;
        coin->destroy(coin->object());
    }
    shared.flying.clear();
    return owed;
}

BANKSHOT_REGISTER(Coin_OnBonusRound) {
    c.field("speedfortrans", &Coin_OnBonusRound::speedfortrans);
    c.field("speed", &Coin_OnBonusRound::speed);
    c.field("target", &Coin_OnBonusRound::target);
    c.field("audd", &Coin_OnBonusRound::audd);
    c.reset([] { Coin_OnBonusRound::shared = {}; });
}

}  // namespace bankshot::game
