// What one frame shows, in world units, handed from the engine to a backend.
#pragma once

#include <string>
#include <vector>

#include "platform/types.hpp"

namespace bankshot::engine {

enum class ShapeKind { Rect, RoundedRect, Circle, Polygon, Capsule };
enum class TextAlign { Left, Center, Right };

struct DrawItem {
    enum class Kind { Shape, Text } kind = Kind::Shape;
    int order = 0;             // sorting order; lower first
    Vec2 center;               // world position of the object (plus animation offset)
    float rotation = 0.0f;     // degrees about z
    Vec2 scale{1.0f, 1.0f};    // from x/y turning and animation
    float alpha = 1.0f;        // multiplies every colour's alpha

    // Shape
    ShapeKind shape = ShapeKind::Rect;
    Vec2 size;                 // width and height (Rect, RoundedRect, Capsule); diameter in x (Circle)
    float corner_radius = 0.0f;
    std::vector<Vec2> points;  // Polygon, local to center
    Color fill;
    bool has_gradient = false;
    Color gradient_bottom;     // fill is the top colour when has_gradient
    float outline_width = 0.0f;
    Color outline;

    // Text
    std::string text;
    float text_size = 0.5f;    // world units of line height
    TextAlign align = TextAlign::Center;
    bool bold = false;
    Color text_color;
};

// The simulated ad networks' part of the picture.
struct AdOverlay {
    bool showing = false;
    std::string network;       // "primary" or "secondary"
    std::string format;        // "interstitial" or "rewarded"
    double elapsed = 0.0;      // seconds the ad has been up
    double duration = 0.0;     // seconds until it may be closed (rewarded: until it pays)
    bool banner_visible = false;
};

struct DrawList {
    Vec2 camera_center;
    float camera_height = 10.0f;
    Color background_top{0.1f, 0.1f, 0.2f, 1.0f};
    Color background_bottom{0.1f, 0.1f, 0.2f, 1.0f};
    std::vector<DrawItem> items;  // already sorted by order, then scene order
    AdOverlay ad;
    bool shake = false;           // a vibration with no haptic device
};

}  // namespace bankshot::engine
