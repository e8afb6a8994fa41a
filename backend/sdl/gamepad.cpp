#include "backend/sdl/gamepad.hpp"

#include <cmath>
#include <cstdio>

namespace bankshot::sdl {

namespace {

using engine::Key;

// On menus the stick steps the focus once it leans this far, and again only
// after it has come back nearly to rest.
constexpr float kStepLean = 0.6f;
constexpr float kRestLean = 0.3f;

constexpr Key kArrows[] = {Key::Left, Key::Right, Key::Up, Key::Down};

bool button_key(Uint8 button, Key& key) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: key = Key::Confirm; return true;
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
        case SDL_CONTROLLER_BUTTON_START: key = Key::Back; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: key = Key::PreviousPick; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: key = Key::NextPick; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: key = Key::Left; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: key = Key::Right; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: key = Key::Up; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: key = Key::Down; return true;
        default: return false;
    }
}

float axis(Sint16 value) { return std::fmax(-1.0f, static_cast<float>(value) / 32767.0f); }

}  // namespace

void Gamepads::start() {
    if (started_) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "warning: no gamepads: %s\n", SDL_GetError());
        return;
    }
    started_ = true;
}

void Gamepads::stop() {
    for (auto& [id, pad] : open_) SDL_GameControllerClose(pad);
    open_.clear();
    sticks_.clear();
    stepping_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

std::vector<Gamepads::Action> Gamepads::handle(const SDL_Event& e, bool aiming) {
    std::vector<Action> out;
    switch (e.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // `which` is the device index here, an instance id everywhere else.
            SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
            if (!pad) break;
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
            if (open_.count(id)) SDL_GameControllerClose(pad);
            else open_[id] = pad;
            break;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            const auto it = open_.find(e.cdevice.which);
            if (it == open_.end()) break;
            SDL_GameControllerClose(it->second);
            open_.erase(it);
            sticks_.erase(e.cdevice.which);
            // A pad pulled out with its stick leaning lets go of the arrow.
            if (auto s = stepping_.find(e.cdevice.which); s != stepping_.end()) {
                if (s->second >= 0) out.push_back({false, {}, kArrows[s->second], false});
                stepping_.erase(s);
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Key key{};
            if (open_.count(e.cbutton.which) && button_key(e.cbutton.button, key))
                out.push_back({false, {}, key, e.type == SDL_CONTROLLERBUTTONDOWN});
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            if (!open_.count(e.caxis.which)) break;
            Vec2& v = sticks_[e.caxis.which];
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) v.x = axis(e.caxis.value);
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) v.y = -axis(e.caxis.value);  // SDL's y points down
            else break;
            out = stick(e.caxis.which, aiming);
            break;
        }
        default:
            break;
    }
    return out;
}

std::vector<Gamepads::Action> Gamepads::stick(SDL_JoystickID id, bool aiming) {
    std::vector<Action> out;
    const Vec2 v = sticks_[id];
    const float lean = std::hypot(v.x, v.y);
    int& held = stepping_.try_emplace(id, -1).first->second;
    if (aiming) {
        if (held >= 0) out.push_back({false, {}, kArrows[held], false});
        held = -1;
        out.push_back({true, v, {}, false});
        return out;
    }
    if (held >= 0 && lean < kRestLean) {
        out.push_back({false, {}, kArrows[held], false});
        held = -1;
    } else if (held < 0 && lean >= kStepLean) {
        held = std::fabs(v.x) >= std::fabs(v.y) ? (v.x < 0 ? 0 : 1) : (v.y > 0 ? 2 : 3);
        out.push_back({false, {}, kArrows[held], true});
    }
    return out;
}

}  // namespace bankshot::sdl
