#include "play/ball_prefab.hpp"

#include "play/PlayerController.hpp"
#include "play/ground.hpp"
#include "state/keys.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

void ball_prefab::start() {
    Playerinst = find_with_tag(tags::kPlayer).get<PlayerController>();
    body_ = object().body();
}

void ball_prefab::collision_begin(Object other) {
    const std::string tag = other.tag();
    if (tag == tags::kBorders || tag == tags::kBrick) audio.play();
}

void ball_prefab::Destroy() {
    if (PlayerController* p = Playerinst.get()) p->Balllandingposition = object().position();
}

// Without this a ball stuck on a ledge, or flung out of the walls, keeps the
// launcher waiting for ever: it is handed to the ground as if it had landed.
void ball_prefab::fixed_update() {
    if (reported_) return;
    if (!at_rest() && !out_of_play_area()) return;
    ground* g = ground::shared.instance.get();
    if (!g || !g->exists()) return;
    reported_ = true;
    g->ball_on_ground(object());
}

bool ball_prefab::at_rest() {
    // A body that physics does not move is not in play (simulated() is false without one).
    if (!body_.simulated()) {
        slow_time_ = 0.0f;
        return false;
    }
    if (body_.asleep()) return true;
    if (body_.velocity().length() < kRestSpeed) {
        slow_time_ += time().fixed_delta_time();
    } else {
        slow_time_ = 0.0f;
    }
    return slow_time_ >= kRestSeconds;
}

bool ball_prefab::out_of_play_area() const {
    const std::optional<WorldRect> view = main_view();
    if (!view) return false;
    const auto [lo, hi] = *view;
    const float w = hi.x - lo.x;
    const float h = hi.y - lo.y;
    const Vec3 p = object().position();
    return p.x < lo.x - w || p.x > hi.x + w || p.y < lo.y - h || p.y > hi.y + h;
}

BANKSHOT_REGISTER(ball_prefab) {
    c.field("rbb", &ball_prefab::rbb);
    c.field("speed", &ball_prefab::speed);
    c.field("audio", &ball_prefab::audio);
}

}  // namespace bankshot::game
