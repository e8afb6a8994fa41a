// Drawing and screen: a sprite's enabled flag, the screen size in pixels and
// the main camera's screen-to-world conversion.
#pragma once

#include <memory>

#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot {

class Sprite : public detail::PartHandle<detail::Part::Sprite> {
public:
    using PartHandle::PartHandle;
    bool enabled() const;
    void set_enabled(bool enabled);
};

// Screen positions are pixels with the origin at the bottom-left, y up.
class Screen {
public:
    virtual ~Screen() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

// An orthographic camera that shows 10 world units of height.
class Camera : public detail::PartHandle<detail::Part::Camera> {
public:
    using PartHandle::PartHandle;
    // x and y are screen pixels; z is the depth, which is kept in the result.
    Vec3 screen_to_world(Vec3 screen) const;
    Vec3 world_to_screen(Vec3 world) const;
    // The world corners of the screen, bottom-left and top-right: the same
    // points as screen_to_world of (0, 0) and (width, height), in one call.
    WorldRect view() const;
};

}  // namespace bankshot
