// Hears every input the engine is given and every frame it runs, in order,
// so a run can be written down and played again (app/replay.hpp).
#pragma once

#include "engine/backend.hpp"
#include "platform/types.hpp"

namespace bankshot::engine {

class InputRecorder {
public:
    virtual ~InputRecorder() = default;
    virtual void pointer_down(Vec2 pixels) = 0;
    virtual void pointer_move(Vec2 pixels) = 0;
    virtual void pointer_up() = 0;
    virtual void key_down(Key key, int pick) = 0;
    virtual void key_up(Key key) = 0;
    virtual void aim_toward(Vec2 direction) = 0;
    virtual void ad_ended(AdEnd how) = 0;
    virtual void screen_size(int width, int height) = 0;
    virtual void frame(double unscaled_dt) = 0;
};

}  // namespace bankshot::engine
