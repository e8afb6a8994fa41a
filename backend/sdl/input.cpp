/*
 * Turns SDL's mouse, touch, keyboard and gamepad events into calls on the engine. Mouse and finger
 * share one press-move-release sequence: a press the game accepts sets a held flag, and moves and
 * releases are forwarded only while that flag is set. Keys and gamepad buttons meet in one
 * routine, which lets an ad card on show take presses before the engine does. What the caller must
 * act on, player activity and a changed picture, comes back in the returned effect.
 */
#include "backend/sdl/input.hpp"

#include "backend/sdl/ad_overlay.hpp"
#include "engine/backend.hpp"

namespace bankshot::sdl {

// A true result means the engine got a pointer_down and is owed a pointer_up, so the caller must
// record the hold. On false nothing is held, and the rest of that gesture is dropped.
bool Input::press(engine::EnginePort& engine, Vec2 game, const PixelRect& area, Effect& effect) {
    const engine::AdOverlay ad = engine.ad_overlay();
    if (ad.showing) {
        const PixelRect button = ad_close_button(area);
        // The button is tested with y measured from the top, while game y runs up from the bottom:
        // in an area 720 high, a press at y 700 is tested at 20.
        if (ad.elapsed >= ad.duration && button.contains(game.x, static_cast<float>(area.h) - game.y)) {
            effect.redraw = close_showing_ad(engine);
        }
        return false;
    }
    // The upper bounds are exclusive: in an area 1280 wide, x 1279.5 is inside and 1280 is not.
    const bool in_area = game.x >= 0.0f && game.y >= 0.0f && game.x < static_cast<float>(area.w) &&
                         game.y < static_cast<float>(area.h);
    if (!in_area) return false;
    if (ad.banner_visible && game.y < static_cast<float>(ad_banner_height(area))) return false;
    engine.pointer_down(game);
    return true;
}

// Back on an ad card: an interstitial closes only once its countdown is
// over, as its close button does; a rewarded video may be left at any
// time, giving up its reward.
void Input::escape(engine::EnginePort& engine, Effect& effect) {
    const engine::AdOverlay ad = engine.ad_overlay();
    if (ad.showing) {
        if (ad.format == "rewarded" || ad.elapsed >= ad.duration) effect.redraw = close_showing_ad(engine);
        return;
    }
    engine.key_down(engine::Key::Back);
}

namespace {

// What a key means to the engine; false for keys the game does not use.
bool engine_key(const SDL_Keysym& k, engine::Key& key, int& pick) {
    pick = 0;
    switch (k.sym) {
        case SDLK_LEFT: key = engine::Key::Left; return true;
        case SDLK_RIGHT: key = engine::Key::Right; return true;
        case SDLK_UP: key = engine::Key::Up; return true;
        case SDLK_DOWN: key = engine::Key::Down; return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE: key = engine::Key::Confirm; return true;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: key = engine::Key::Back; return true;
        case SDLK_TAB: key = (k.mod & KMOD_SHIFT) ? engine::Key::PreviousPick : engine::Key::NextPick; return true;
        default: break;
    }
    // The digit keys' codes are consecutive, so 5 gives SDLK_5 - SDLK_1 + 1 = 5. Zero lies outside
    // both ranges and leaves pick at 0, which makes the result false even though key has been set.
    if (k.sym >= SDLK_1 && k.sym <= SDLK_9) pick = k.sym - SDLK_1 + 1;
    if (k.sym >= SDLK_KP_1 && k.sym <= SDLK_KP_9) pick = k.sym - SDLK_KP_1 + 1;
    key = engine::Key::Pick;
    return pick > 0;
}

bool is_arrow(engine::Key key) {
    return key == engine::Key::Left || key == engine::Key::Right || key == engine::Key::Up || key == engine::Key::Down;
}

}  // namespace

void Input::key(engine::EnginePort& engine, const SDL_KeyboardEvent& e, Effect& effect) {
    engine::Key key{};
    int pick = 0;
    if (!engine_key(e.keysym, key, pick)) return;
    // Held arrows step the focus on; every other key acts once a press.
    if (e.type == SDL_KEYDOWN && e.repeat && !is_arrow(key)) return;
    act(engine, key, pick, e.type == SDL_KEYDOWN, effect);
}

void Input::act(engine::EnginePort& engine, engine::Key key, int pick, bool down, Effect& effect) {
    // Releases skip the ad check, so the engine still hears the release of a key pressed before a
    // card came up.
    if (!down) {
        engine.key_up(key);
        return;
    }
    // Back must branch off before the check below, which would hold a rewarded video open until
    // its countdown ends.
    if (key == engine::Key::Back) return escape(engine, effect);
    const engine::AdOverlay ad = engine.ad_overlay();
    if (ad.showing) {
        // Enter is the card's close button, once it shows.
        if (key == engine::Key::Confirm && ad.elapsed >= ad.duration) effect.redraw = close_showing_ad(engine);
        return;
    }
    engine.key_down(key, pick);
}

Input::Effect Input::handle(engine::EnginePort& engine, const SDL_Event& e, const Window& window) {
    Effect effect;
    // Taken before the switch changes the flags, so a release still sees its own hold. It covers
    // both devices: a finger landing during a mouse drag starts nothing.
    const bool held = mouse_held_ || finger_held_;
    effect.player_active = e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
                           e.type == SDL_FINGERDOWN || e.type == SDL_FINGERUP || e.type == SDL_KEYDOWN ||
                           e.type == SDL_KEYUP ||
                           ((e.type == SDL_MOUSEMOTION || e.type == SDL_FINGERMOTION) && held);
    const PixelRect& area = window.area();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports touches as mouse events under this id; without the test one tap
            // could be handled twice.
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
            // The last position goes in before the release, so the engine ends the drag where the
            // button came up, even outside the area.
            engine.pointer_move(window.to_game(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            mouse_held_ = false;
            engine.pointer_up();
            break;
        case SDL_FINGERDOWN:
            if (held) break;
            if (press(engine, window.finger_to_game(e.tfinger.x, e.tfinger.y), area, effect)) {
                finger_held_ = true;
                // The id is stored only for an accepted press, so a finger that landed on the
                // banner doesn't stop the next one from becoming the pointer.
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
        case SDL_KEYUP:
            key(engine, e.key, effect);
            break;
        default:
            // A gamepad's buttons act as the keys do; its stick aims.
            for (const Gamepads::Action& a : gamepads_.handle(e, engine.keys_aim())) {
                // Set here because gamepad events are not among the types tested at the top; one
                // that yields no action leaves the player counted as idle.
                effect.player_active = true;
                if (a.aim) engine.aim_toward(a.direction);
                else act(engine, a.key, 0, a.down, effect);
            }
            break;
    }
    return effect;
}

}  // namespace bankshot::sdl
