#include "play/LaunchedBall.hpp"

#include "play/PlayerController.hpp"
#include "play/Floor.hpp"
#include "state/keys.hpp"
#include "platform/registry.hpp"

namespace bankshot::game {

void LaunchedBall::start() {
    launcher = find_with_tag(tags::kPlayer).get<PlayerController>();
    body_ = object().body();
}

void LaunchedBall::collision_begin(Object other) {
    const std::string tag = other.tag();
    if (tag == tags::kBorders || tag == tags::kBrick) bounce_sound.play();
}

void LaunchedBall::record_landing() {
    if (PlayerController* p = launcher.get()) p->landing_position = object().position();
}

// Without this a ball stuck on a ledge, or flung out of the walls, keeps the
// launcher waiting for ever: it is handed to the ground as if it had landed.
void LaunchedBall::fixed_update() {
    if (reported_) return;
    if (!at_rest() && !out_of_play_area()) return;
    Floor* g = Floor::shared.instance.get();
    if (!g || !g->exists()) return;
    reported_ = true;
    g->ball_on_ground(object());
}

bool LaunchedBall::at_rest() {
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

bool LaunchedBall::out_of_play_area() const {
    const std::optional<WorldRect> view = main_view();
    if (!view) return false;
    const auto [lo, hi] = *view;
    const float w = hi.x - lo.x;
    const float h = hi.y - lo.y;
    const Vec3 p = object().position();
    return p.x < lo.x - w || p.x > hi.x + w || p.y < lo.y - h || p.y > hi.y + h;
}

BANKSHOT_REGISTER_AS(LaunchedBall, "ball_prefab") {
    c.field("rbb", &LaunchedBall::rigid_body);
    c.field("speed", &LaunchedBall::speed);
    c.field("audio", &LaunchedBall::bounce_sound);
}

}  // namespace bankshot::game
