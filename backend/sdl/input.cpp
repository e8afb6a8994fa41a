#include "backend/sdl/input.hpp"

#include "backend/sdl/ad_overlay.hpp"
#include "engine/engine.hpp"
#include "engine/sim_ads.hpp"

namespace bankshot::sdl {

bool Input::press(engine::Engine& engine, Vec2 game, const PixelRect& area, Effect& effect) {
    const engine::AdOverlay ad = engine.ads().overlay();
    if (ad.showing) {
        const PixelRect button = ad_close_button(area);
        if (ad.elapsed >= ad.duration && button.contains(game.x, static_cast<float>(area.h) - game.y)) {
            effect.redraw = close_showing_ad(engine);
        }
        return false;
    }
    const bool in_area = game.x >= 0.0f && game.y >= 0.0f && game.x < static_cast<float>(area.w) &&
                         game.y < static_cast<float>(area.h);
    if (!in_area) return false;
    if (ad.banner_visible && game.y < static_cast<float>(ad_banner_height(area))) return false;
    engine.pointer_down(game);
    return true;
}

void Input::escape(engine::Engine& engine, Effect& effect) {
    if (close_showing_ad(engine)) {
        effect.redraw = true;
        return;
    }
    engine.back();
}

Input::Effect Input::handle(engine::Engine& engine, const SDL_Event& e, const Window& window) {
    Effect effect;
    const bool held = mouse_held_ || finger_held_;
    effect.player_active = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
                           e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP || e.type == SDL_KEYDOWN ||
                           ((e.type == SDL_MOUSEMOTION || e.type == SDL_FINGERMOTION) && held);
    const PixelRect& area = window.area();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || held) break;
            mouse_held_ = press(engine, window.to_game(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                                area, effect);
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouse_held_) break;
            engine.pointer_move(window.to_game(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouse_held_) break;
            engine.pointer_move(window.to_game(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            mouse_held_ = false;
            engine.pointer_up();
            break;
        case SDL_FINGERDOWN:
            if (held) break;
            if (press(engine, window.finger_to_game(e.tfinger.x, e.tfinger.y), area, effect)) {
                finger_held_ = true;
                finger_ = e.tfinger.fingerId;
            }
            break;
        case SDL_FINGERMOTION:
            if (!finger_held_ || e.tfinger.fingerId != finger_) break;
            engine.pointer_move(window.finger_to_game(e.tfinger.x, e.tfinger.y));
            break;
        case SDL_FINGERUP:
            if (!finger_held_ || e.tfinger.fingerId != finger_) break;
            engine.pointer_move(window.finger_to_game(e.tfinger.x, e.tfinger.y));
            finger_held_ = false;
            engine.pointer_up();
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat) escape(engine, effect);
            break;
        default:
            break;
    }
    return effect;
}

}  // namespace bankshot::sdl
