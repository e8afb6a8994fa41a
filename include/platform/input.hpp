// Pointer input: the primary mouse button or the first touch.
#pragma once

#include "platform/types.hpp"

namespace bankshot {

class Pointer {
public:
    virtual ~Pointer() = default;
    virtual bool pressed_this_frame() const = 0;
    virtual bool held() const = 0;
    virtual bool released_this_frame() const = 0;
    // Pixels, origin bottom-left, y up.
    virtual Vec2 position() const = 0;
    // Numbers the presses of the run: the current press, or the last one.
    virtual long long press_number() const = 0;
    // Whether the current (or last) press began on a shown button, a panel's
    // backdrop included: such a press belongs to that control.
    virtual bool press_on_control() const = 0;
};

// The keys' or the stick's aim, in a scene that takes it: the drag a hand
// would make for the aim they have turned. The aim input reads it beside the
// pointer, so a key acts in the next frame rather than through a pointer
// press and move made for it a frame each.
class KeyAim {
public:
    virtual ~KeyAim() = default;
    // Whether the keys or the stick hold an aim now.
    virtual bool held() const = 0;
    // Pixels, as a drag from its press point: the aim held, or the last let go.
    virtual Vec2 drag() const = 0;
    // Numbers the launches by key (Enter, Space, a pad's A) of the run.
    virtual long long launches() const = 0;
};

}  // namespace bankshot
