#include "backend/sdl/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "backend/sdl/ad_overlay.hpp"

namespace bankshot::sdl {

static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

using engine::DrawItem;
using engine::DrawList;

namespace {

constexpr int kMaxTextPixels = 400;

// Offsets of a screen shake, in thousandths of the game area's height.
constexpr int kShake[][2] = {{9, -6}, {-8, 5}, {6, 8}, {-9, -3}, {4, -8}, {-5, 7}};

}  // namespace

void Canvas::flush() {
    if (vertices_.empty()) return;
    SDL_RenderGeometry(window_.renderer(), nullptr, reinterpret_cast<const SDL_Vertex*>(vertices_.data()),
                       static_cast<int>(vertices_.size()), nullptr, 0);
    vertices_.clear();
}

// Consecutive spans of one colour go out as one call; rows that repeat
// the one above are merged into taller rectangles.
void Canvas::fill_spans() {
    SDL_Renderer* renderer = window_.renderer();
    if (window_.direct()) {
        SDL_RenderFlush(renderer);  // what was queued lies below these rows
        write_spans(spans_, window_.lanes(), window_.pixels(), window_.pitch());
        spans_.clear();
        return;
    }
    std::size_t i = 0;
    while (i < spans_.size()) {
        const ColourSpan& first = spans_[i];
        rects_.clear();
        std::size_t j = i;
        for (; j < spans_.size(); ++j) {
            const ColourSpan& sp = spans_[j];
            if (sp.r != first.r || sp.g != first.g || sp.b != first.b || sp.a != first.a) break;
            SDL_Rect* merged = nullptr;
            for (std::size_t k = rects_.size(); k-- > 0 && rects_.size() - k <= 2;) {
                SDL_Rect& r = rects_[k];
                if (r.x == sp.x0 && r.w == sp.x1 - sp.x0 && r.y + r.h == sp.y) merged = &r;
            }
            if (merged) {
                ++merged->h;
            } else {
                rects_.push_back({sp.x0, sp.y, sp.x1 - sp.x0, 1});
            }
        }
        SDL_SetRenderDrawBlendMode(renderer, first.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, first.r, first.g, first.b, first.a);
        SDL_RenderFillRects(renderer, rects_.data(), static_cast<int>(rects_.size()));
        i = j;
    }
    spans_.clear();
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

void Canvas::draw_shape(const DrawItem& item, const WorldView& view) {
    if (rasterise_spans(item, view, clip_, spans_)) {
        flush();
        fill_spans();
    } else {
        tessellate(item, view, vertices_);
    }
}

void Canvas::fill_background(const DrawList& f) {
    SDL_Renderer* renderer = window_.renderer();
    const PixelRect& area = window_.area();
    const bool direct = window_.direct();
    if (direct) SDL_RenderFlush(renderer);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    const Color& top = f.background_top;
    const Color& bottom = f.background_bottom;
    std::uint8_t run[3] = {0, 0, 0};
    int run_start = 0;
    // One band per run of rows that round to the same colour.
    for (int y = 0; y <= area.h; ++y) {
        std::uint8_t c[3] = {0, 0, 0};
        if (y < area.h) {
            const float t = area.h > 1 ? (static_cast<float>(y) + 0.5f) / static_cast<float>(area.h) : 0.0f;
            c[0] = to_byte(top.r + (bottom.r - top.r) * t);
            c[1] = to_byte(top.g + (bottom.g - top.g) * t);
            c[2] = to_byte(top.b + (bottom.b - top.b) * t);
        }
        const bool same = y > 0 && y < area.h && c[0] == run[0] && c[1] == run[1] && c[2] == run[2];
        if (same) continue;
        if (y > 0 && direct) {
            const int from = std::max(run_start, clip_.y - area.y), to = std::min(y, clip_.y + clip_.h - area.y);
            for (int r = from; r < to; ++r) {
                spans_.push_back({area.y + r, clip_.x, clip_.x + clip_.w, run[0], run[1], run[2], 255});
            }
            write_spans(spans_, window_.lanes(), window_.pixels(), window_.pitch());
            spans_.clear();
        } else if (y > 0) {
            SDL_SetRenderDrawColor(renderer, run[0], run[1], run[2], 255);
            const SDL_Rect band{area.x, area.y + run_start, area.w, y - run_start};
            SDL_RenderFillRect(renderer, &band);
        }
        std::copy(c, c + 3, run);
        run_start = y;
    }
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
}

void Canvas::draw_text(const DrawItem& item, const WorldView& view) {
    if (item.text.empty() || item.alpha <= 0.0f || item.text_color.a <= 0.0f) return;
    const float px = item.text_size * view.pixels_per_unit;
    if (!(px >= 2.0f)) return;
    const int pixels = std::min(static_cast<int>(std::lround(px)), kMaxTextPixels);
    SDL_Renderer* renderer = window_.renderer();
    TextCache::Entry* t = texts_.get(renderer, item.text, pixels, item.bold, item.text_color, frames_);
    if (!t) return;
    const float w = static_cast<float>(t->w) * std::abs(item.scale.x);
    const float h = static_cast<float>(t->h) * std::abs(item.scale.y);
    if (w < 0.5f || h < 0.5f) return;
    const Vec2 c = view.to_pixels(item.center);
    float x0 = c.x - w * 0.5f;
    if (item.align == engine::TextAlign::Left) x0 = c.x;
    if (item.align == engine::TextAlign::Right) x0 = c.x - w;
    const SDL_FRect dst{x0, c.y - h * 0.5f, w, h};
    const SDL_FPoint pivot{c.x - x0, h * 0.5f};
    int flip = SDL_FLIP_NONE;
    if (item.scale.x < 0.0f) flip |= SDL_FLIP_HORIZONTAL;
    if (item.scale.y < 0.0f) flip |= SDL_FLIP_VERTICAL;
    SDL_SetTextureAlphaMod(t->texture, to_byte(item.alpha * item.text_color.a));
    if (item.rotation == 0.0f && flip == SDL_FLIP_NONE) {
        SDL_RenderCopyF(renderer, t->texture, nullptr, &dst);  // the turning copy is far slower
    } else {
        SDL_RenderCopyExF(renderer, t->texture, nullptr, &dst, -static_cast<double>(item.rotation), &pivot,
                          static_cast<SDL_RendererFlip>(flip));
    }
}

WorldView Canvas::screen_view() const {
    WorldView v;
    v.origin_x = static_cast<float>(window_.area().x);
    v.origin_y = static_cast<float>(window_.area().y);
    v.pixels_per_unit = 1.0f;
    return v;
}

void Canvas::screen_box(float x, float y, float w, float h, Color fill, float radius) {
    DrawItem it;
    it.shape = radius > 0.0f ? engine::ShapeKind::RoundedRect : engine::ShapeKind::Rect;
    it.center = {x + w * 0.5f, -(y + h * 0.5f)};
    it.size = {w, h};
    it.corner_radius = radius;
    it.fill = fill;
    draw_shape(it, screen_view());
    flush();
}

void Canvas::screen_text(const std::string& text, float x, float y, float size, Color colour, bool bold) {
    DrawItem it;
    it.kind = DrawItem::Kind::Text;
    it.center = {x, -y};
    it.text = text;
    it.text_size = size;
    it.bold = bold;
    it.text_color = colour;
    draw_text(it, screen_view());
}

void Canvas::draw(const DrawList& f, int shake_step) {
    ++frames_;
    SDL_Renderer* renderer = window_.renderer();
    const PixelRect& area = window_.area();
    SDL_RenderSetClipRect(renderer, nullptr);
    if (area.w != window_.drawable_width() || area.h != window_.drawable_height()) {
        // Clearing costs as much as painting, so only when there are bars beside the game.
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    if (area.w <= 0 || area.h <= 0) return;
    paint(f, shake_step, area);
    texts_.prune(frames_);
}

namespace {

PixelRect unite(const PixelRect& a, const PixelRect& b) {
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect meet(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

bool overlaps(const PixelRect& a, const PixelRect& b) { return meet(a, b).w > 0; }

// Items whose pixels could come out differently when cut by the edge of a
// part: stretched or turned text copies, and turned gradients. A part that
// touches one takes it whole.
bool drawn_whole(const DrawItem& item) {
    if (item.kind == DrawItem::Kind::Text)
        return item.rotation != 0.0f || std::abs(item.scale.x) != 1.0f || std::abs(item.scale.y) != 1.0f;
    return item.has_gradient && item.rotation != 0.0f;
}

}  // namespace

// A box sure to hold every pixel of the item, at any turn.
PixelRect Canvas::bounds(const DrawItem& item, const WorldView& view) {
    const float sx = std::abs(item.scale.x), sy = std::abs(item.scale.y);
    float reach = 0.0f;  // pixels from the centre
    if (item.kind == DrawItem::Kind::Text) {
        // A left or right aligned text starts at its centre, so its whole width counts.
        const float px = item.text_size * view.pixels_per_unit;
        if (item.text.empty() || !(px >= 2.0f)) return {};
        const int pixels = std::min(static_cast<int>(std::lround(px)), kMaxTextPixels);
        const TextCache::Entry* t =
            texts_.get(window_.renderer(), item.text, pixels, item.bold, item.text_color, frames_);
        if (!t) return {};
        reach = std::hypot(static_cast<float>(t->w) * sx, static_cast<float>(t->h) * sy);
    } else {
        float r = 0.0f;
        if (item.shape == engine::ShapeKind::Polygon) {
            for (const Vec2& p : item.points) r = std::max(r, std::hypot(p.x * sx, p.y * sy));
        } else if (item.shape == engine::ShapeKind::Circle) {
            r = 0.5f * std::max(item.size.x, item.size.y) * std::max(sx, sy);
        } else {
            r = 0.5f * std::hypot(item.size.x * sx, item.size.y * sy);
        }
        reach = (r + item.outline_width) * view.pixels_per_unit;
    }
    const Vec2 c = view.to_pixels(item.center);
    const int pad = 3;
    const int x0 = static_cast<int>(std::floor(c.x - reach)) - pad, y0 = static_cast<int>(std::floor(c.y - reach)) - pad;
    const int x1 = static_cast<int>(std::ceil(c.x + reach)) + pad, y1 = static_cast<int>(std::ceil(c.y + reach)) + pad;
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Canvas::draw_changes(const DrawList& f, const DrawList& before, PixelRect& part) {
    const PixelRect& area = window_.area();
    if (!window_.keeps_pixels() || area.w <= 0 || area.h <= 0 || f.shake || before.shake) return false;
    if (!(f.camera_center == before.camera_center) || f.camera_height != before.camera_height ||
        !same_colour(f.background_top, before.background_top) ||
        !same_colour(f.background_bottom, before.background_bottom) || !same_ad(f.ad, before.ad))
        return false;
    const WorldView view = WorldView::make(area, f);
    // What the two lists share at their start and at their end is unchanged
    // unless an item in the middle, or one that differs, lies over it.
    const auto& a = f.items;
    const auto& b = before.items;
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && same_item(a[head], b[head])) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && same_item(a[a.size() - 1 - tail], b[b.size() - 1 - tail]))
        ++tail;
    PixelRect dirty;
    for (std::size_t i = head; i + tail < a.size(); ++i) dirty = unite(dirty, bounds(a[i], view));
    for (std::size_t i = head; i + tail < b.size(); ++i) dirty = unite(dirty, bounds(b[i], view));
    dirty = meet(dirty, area);
    for (bool grew = true; grew && dirty.w > 0;) {
        grew = false;
        for (const DrawItem& item : a) {
            if (!drawn_whole(item)) continue;
            const PixelRect box = meet(bounds(item, view), area);
            if (!overlaps(box, dirty)) continue;
            const PixelRect both = unite(dirty, box);
            if (both.w != dirty.w || both.h != dirty.h) {
                dirty = both;
                grew = true;
            }
        }
    }
    // Past half the picture, drawing it whole costs hardly more.
    if (dirty.w <= 0 || 2LL * dirty.w * dirty.h > 1LL * area.w * area.h) return false;
    ++frames_;
    paint(f, 0, dirty);
    texts_.prune(frames_);
    part = dirty;
    return true;
}

void Canvas::paint(const DrawList& f, int shake_step, const PixelRect& clip) {
    SDL_Renderer* renderer = window_.renderer();
    const PixelRect& area = window_.area();
    clip_ = clip;
    const SDL_Rect sdl_clip{clip.x, clip.y, clip.w, clip.h};
    SDL_RenderSetClipRect(renderer, &sdl_clip);
    fill_background(f);

    float dx = 0.0f, dy = 0.0f;
    if (f.shake) {
        const auto& o = kShake[static_cast<std::size_t>(shake_step) % std::size(kShake)];
        dx = static_cast<float>(o[0]) * static_cast<float>(area.h) / 1000.0f;
        dy = static_cast<float>(o[1]) * static_cast<float>(area.h) / 1000.0f;
    }
    const WorldView view = WorldView::make(area, f, dx, dy);
    const bool whole = clip.w == area.w && clip.h == area.h;
    vertices_.clear();
    for (const DrawItem& item : f.items) {
        if (!whole && !overlaps(bounds(item, view), clip)) continue;
        if (item.kind == DrawItem::Kind::Text) {
            flush();
            draw_text(item, view);
        } else {
            draw_shape(item, view);
        }
    }
    flush();

    draw_ad_overlay(*this, area, f.ad);
    SDL_RenderSetClipRect(renderer, nullptr);
}

}  // namespace bankshot::sdl
