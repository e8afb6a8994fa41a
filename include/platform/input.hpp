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

}  // namespace bankshot
