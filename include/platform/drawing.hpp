// Drawing and screen: a sprite's enabled flag, the screen size in pixels and
// the main camera's screen-to-world conversion.
#pragma once

#include <memory>

#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot {

class Sprite {
public:
    Sprite() = default;
    explicit Sprite(detail::WeakRef<detail::Node> node) : node_(std::move(node)) {}
    bool exists() const;
    explicit operator bool() const { return exists(); }
    bool enabled() const;
    void set_enabled(bool enabled);

private:
    detail::WeakRef<detail::Node> node_;
};

// Screen positions are pixels with the origin at the bottom-left, y up.
class Screen {
public:
    virtual ~Screen() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

// An orthographic camera that shows 10 world units of height.
class Camera {
public:
    Camera() = default;
    explicit Camera(detail::WeakRef<detail::Node> node) : node_(std::move(node)) {}
    bool exists() const;
    explicit operator bool() const { return exists(); }
    // x and y are screen pixels; z is the depth, which is kept in the result.
    Vec3 screen_to_world(Vec3 screen) const;
    Vec3 world_to_screen(Vec3 world) const;
    // The world corners of the screen, bottom-left and top-right: the same
    // points as screen_to_world of (0, 0) and (width, height), in one call.
    WorldRect view() const;
    Object object() const { return Object(node_); }

private:
    detail::WeakRef<detail::Node> node_;
};

}  // namespace bankshot
