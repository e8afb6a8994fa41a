/*
 * Fits the 9:16 game area into the drawable, converts coordinates against that area, and compares
 * frames field by field. The rectangle from letterbox() is what window_to_game() and
 * WorldView::make() take as their area, so pointer positions and drawing agree only if both get
 * the same one. The comparisons build up from colours to items, ad and backdrop, and
 * same_picture() joins them; they hold no state.
 */
#include "backend/sdl/picture.hpp"

#include <algorithm>
#include <cmath>


namespace bankshot::sdl {

using engine::DrawItem;
using engine::DrawList;
using engine::ShapeKind;

void background_row(const DrawList& f, int h, int y, std::uint8_t c[3]) {
    const Color& top = f.background_top;
    const Color& bottom = f.background_bottom;
    // Sampled at the row's middle: with h = 4 the rows get 0.125, 0.375, 0.625 and 0.875. A single
    // row takes the top colour.
    const float t = h > 1 ? (static_cast<float>(y) + 0.5f) / static_cast<float>(h) : 0.0f;
    c[0] = to_byte(top.r + (bottom.r - top.r) * t);
    c[1] = to_byte(top.g + (bottom.g - top.g) * t);
    c[2] = to_byte(top.b + (bottom.b - top.b) * t);
}

PixelRect letterbox(int drawable_w, int drawable_h) {
    PixelRect r;
    if (drawable_w <= 0 || drawable_h <= 0) return r;
    // Integer arithmetic, so the area never exceeds the drawable.
    if (static_cast<long long>(drawable_w) * 16 > static_cast<long long>(drawable_h) * 9) {
        // Adding 8, half the divisor, rounds to nearest: 1920x1080 gives (9720 + 8) / 16 = 608
        // wide, with x = 656.
        r.h = drawable_h;
        r.w = std::max(1, static_cast<int>((static_cast<long long>(drawable_h) * 9 + 8) / 16));
    } else {
        r.w = drawable_w;
        r.h = std::max(1, static_cast<int>((static_cast<long long>(drawable_w) * 16 + 4) / 9));
        r.h = std::min(r.h, drawable_h);
    }
    r.w = std::min(r.w, drawable_w);
    r.x = (drawable_w - r.w) / 2;
    r.y = (drawable_h - r.h) / 2;
    return r;
}

Vec2 window_to_game(float window_x, float window_y, float scale_x, float scale_y, const PixelRect& area) {
    const float px = window_x * scale_x - static_cast<float>(area.x);
    const float py = window_y * scale_y - static_cast<float>(area.y);
    // Flips y to grow upwards. Nothing is clamped, so a point in the bars comes out negative or
    // beyond the area's size.
    return {px, static_cast<float>(area.h) - py};
}

std::uint8_t to_byte(float channel) {
    if (!(channel > 0.0f)) return 0;  // also NaN
    if (channel >= 1.0f) return 255;
    return static_cast<std::uint8_t>(channel * 255.0f + 0.5f);
}

WorldView WorldView::make(const PixelRect& area, const DrawList& frame, float offset_x, float offset_y) {
    WorldView v;
    // A zero, negative or NaN height falls back to 10 units, which keeps the division below
    // finite.
    const float height = frame.camera_height > 0.0f ? frame.camera_height : 10.0f;
    v.pixels_per_unit = static_cast<float>(area.h) / height;
    v.origin_x = static_cast<float>(area.x) + static_cast<float>(area.w) * 0.5f + offset_x;
    v.origin_y = static_cast<float>(area.y) + static_cast<float>(area.h) * 0.5f + offset_y;
    v.camera = frame.camera_center;
    return v;
}

AdView ad_view(const engine::AdOverlay& overlay) {
    AdView v;
    v.banner = overlay.banner_visible;
    v.showing = overlay.showing;
    if (overlay.showing) {
        const double left = overlay.duration - overlay.elapsed;
        v.closable = left <= 0.0;
        // Rounded up, so 0.2 s left still reads 1 and 0 appears only once the ad is closable.
        v.seconds_left = v.closable ? 0 : static_cast<int>(std::ceil(left));
    }
    return v;
}

bool same_colour(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Compares just the fields that matter for the item's kind. A new field that changes pixels must
// be added here, or differing items pass as equal.
bool same_item(const DrawItem& a, const DrawItem& b) {
    if (a.kind != b.kind || !(a.center == b.center) || a.rotation != b.rotation || !(a.scale == b.scale) ||
        a.alpha != b.alpha) {
        return false;
    }
    if (a.kind == DrawItem::Kind::Text) {
        return a.text == b.text && a.text_size == b.text_size && a.align == b.align && a.bold == b.bold &&
               same_colour(a.text_color, b.text_color);
    }
    if (a.shape != b.shape || !(a.size == b.size) || a.corner_radius != b.corner_radius || !same_colour(a.fill, b.fill) ||
        a.has_gradient != b.has_gradient || a.outline_width != b.outline_width || !same_colour(a.outline, b.outline)) {
        return false;
    }
    if (a.has_gradient && !same_colour(a.gradient_bottom, b.gradient_bottom)) return false;
    return a.shape != ShapeKind::Polygon || a.points == b.points;
}

bool same_ad(const engine::AdOverlay& a, const engine::AdOverlay& b) {
    // Compared through the view: 3.9 s and 3.2 s left both read 4 and count as equal.
    if (!(ad_view(a) == ad_view(b))) return false;
    return !a.showing || (a.network == b.network && a.format == b.format);
}

bool same_backdrop(const DrawList& a, const DrawList& b) {
    return a.camera_center == b.camera_center && a.camera_height == b.camera_height &&
           same_colour(a.background_top, b.background_top) && same_colour(a.background_bottom, b.background_bottom) &&
           same_ad(a.ad, b.ad);
}

bool same_picture(const DrawList& a, const DrawList& b) {
    // The size check also keeps the paired indexing below in bounds.
    if (!same_backdrop(a, b) || a.shake != b.shake || a.items.size() != b.items.size()) return false;
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        if (!same_item(a.items[i], b.items[i])) return false;
    }
    return true;
}

}  // namespace bankshot::sdl
