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
};

}  // namespace bankshot
