// The drawing half of the canvas: shapes as rows of pixels or triangles,
// the background, texts, and a whole frame or a part of it.
#include "backend/sdl/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

#include "backend/sdl/ad_overlay.hpp"
#include "backend/sdl/damage.hpp"
#include "backend/sdl/triangle_raster.hpp"

namespace bankshot::sdl {

static_assert(sizeof(Vertex) == sizeof(SDL_Vertex));
static_assert(offsetof(Vertex, x) == offsetof(SDL_Vertex, position));
static_assert(offsetof(Vertex, r) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, u) == offsetof(SDL_Vertex, tex_coord));

using engine::DrawItem;
using engine::DrawList;

namespace {

constexpr int kMaxTextPixels = 400;

// Rows of a shape rasterised at once.
constexpr int kSpanRows = 128;

// Offsets of a screen shake, in thousandths of the game area's height.
constexpr int kShake[][2] = {{9, -6}, {-8, 5}, {6, 8}, {-9, -3}, {4, -8}, {-5, 7}};

PixelRect padded(float x0, float y0, float x1, float y1) {
    const int pad = 3;
    const int l = static_cast<int>(std::floor(x0)) - pad, t = static_cast<int>(std::floor(y0)) - pad;
    const int r = static_cast<int>(std::ceil(x1)) + pad, b = static_cast<int>(std::ceil(y1)) + pad;
    return {l, t, r - l, b - t};
}

}  // namespace

void Canvas::flush() {
    if (vertices_.empty()) return;
    if (shift_x_ != 0 || shift_y_ != 0) {
        for (Vertex& v : vertices_) {
            v.x += static_cast<float>(shift_x_);
            v.y += static_cast<float>(shift_y_);
        }
    }
    SDL_RenderGeometry(window_.renderer(), nullptr, reinterpret_cast<const SDL_Vertex*>(vertices_.data()),
                       static_cast<int>(vertices_.size()), nullptr, 0);
    vertices_.clear();
}

// Consecutive spans of one colour go out as one call; rows that repeat
// the one above are merged into taller rectangles.
void Canvas::shift_spans() {
    if (shift_x_ == 0 && shift_y_ == 0) return;
    for (ColourSpan& sp : spans_) {
        sp.y += shift_y_;
        sp.x0 += shift_x_;
        sp.x1 += shift_x_;
    }
}

void Canvas::fill_spans() {
    SDL_Renderer* renderer = window_.renderer();
    shift_spans();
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

// A tall shape goes out a band of rows at a time, so its spans never pile up.
void Canvas::draw_shape(const DrawItem& item, const WorldView& view, const PixelRect* box) {
    int top = clip_.y, end = clip_.y + clip_.h;
    if (end - top > kSpanRows) {
        const PixelRect b = box ? *box : bounds(item, view);
        top = std::max(top, b.y);
        end = std::min(end, b.y + b.h);
    }
    for (bool first = true; first || top < end; first = false, top += kSpanRows) {
        const PixelRect band{clip_.x, top, clip_.w, std::clamp(end - top, 0, kSpanRows)};
        if (!rasterise_spans(item, view, band, spans_)) {
            draw_triangles(item, view);
            return;
        }
        if (first) flush();
        fill_spans();
    }
}

// Shapes the span rasteriser does not take go as triangles: as rows of
// pixels here, the same as the renderer would fill them (and far quicker),
// or else through the renderer.
void Canvas::draw_triangles(const DrawItem& item, const WorldView& view) {
    if (window_.direct() && !sdl_triangles_) {
        const PixelRect shown{clip_.x + shift_x_, clip_.y + shift_y_, clip_.w, clip_.h};
        flush();
        SDL_RenderFlush(window_.renderer());  // what was queued lies below
        if (shape_triangle_pixels(item, view, static_cast<float>(shift_x_), static_cast<float>(shift_y_), shown,
                                  window_.lanes(), window_.pixels(), window_.pitch()))
            return;
    }
    tessellate(item, view, vertices_);
}

void Canvas::fill_background(const DrawList& f) {
    SDL_Renderer* renderer = window_.renderer();
    const PixelRect& area = window_.area();
    const bool direct = window_.direct();
    if (direct) SDL_RenderFlush(renderer);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    std::uint8_t run[3] = {0, 0, 0};
    int run_start = 0;
    // One band per run of rows that round to the same colour.
    for (int y = 0; y <= area.h; ++y) {
        std::uint8_t c[3] = {0, 0, 0};
        if (y < area.h) background_row(f, area.h, y, c);
        const bool same = y > 0 && y < area.h && c[0] == run[0] && c[1] == run[1] && c[2] == run[2];
        if (same) continue;
        if (y > 0 && direct) {
            const int from = std::max(run_start, clip_.y - area.y), to = std::min(y, clip_.y + clip_.h - area.y);
            for (int r = from; r < to; ++r) {
                spans_.push_back({area.y + r, clip_.x, clip_.x + clip_.w, run[0], run[1], run[2], 255});
            }
            shift_spans();
            write_spans(spans_, window_.lanes(), window_.pixels(), window_.pitch());
            spans_.clear();
        } else if (y > 0) {
            SDL_SetRenderDrawColor(renderer, run[0], run[1], run[2], 255);
            const SDL_Rect band{area.x + shift_x_, area.y + run_start + shift_y_, area.w, y - run_start};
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
    const SDL_FRect dst{x0 + static_cast<float>(shift_x_), c.y - h * 0.5f + static_cast<float>(shift_y_), w, h};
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

// A box sure to hold every pixel of the item: its own extent when upright,
// a circle round its centre at any other turn.
PixelRect Canvas::bounds(const DrawItem& item, const WorldView& view) {
    const float sx = std::abs(item.scale.x), sy = std::abs(item.scale.y);
    const bool upright = std::fmod(std::abs(item.rotation), 360.0f) == 0.0f;
    const Vec2 c = view.to_pixels(item.center);
    if (item.kind == DrawItem::Kind::Text) {
        const float px = item.text_size * view.pixels_per_unit;
        if (item.text.empty() || !(px >= 2.0f)) return {};
        const int pixels = std::min(static_cast<int>(std::lround(px)), kMaxTextPixels);
        const TextCache::Entry* t =
            texts_.get(window_.renderer(), item.text, pixels, item.bold, item.text_color, frames_);
        if (!t) return {};
        const float w = static_cast<float>(t->w) * sx, h = static_cast<float>(t->h) * sy;
        if (upright) {
            float x0 = c.x - w * 0.5f;
            if (item.align == engine::TextAlign::Left) x0 = c.x;
            if (item.align == engine::TextAlign::Right) x0 = c.x - w;
            return padded(x0, c.y - h * 0.5f, x0 + w, c.y + h * 0.5f);
        }
        // A left or right aligned text turns about its start, so its whole width counts.
        const float reach = std::hypot(w, h);
        return padded(c.x - reach, c.y - reach, c.x + reach, c.y + reach);
    }
    float hx = 0.0f, hy = 0.0f;  // half extents in local units, scaled
    if (item.shape == engine::ShapeKind::Polygon) {
        for (const Vec2& p : item.points) {
            hx = std::max(hx, std::abs(p.x) * sx);
            hy = std::max(hy, std::abs(p.y) * sy);
        }
    } else if (item.shape == engine::ShapeKind::Circle) {
        hx = 0.5f * std::abs(item.size.x) * sx;
        hy = 0.5f * std::abs(item.size.x) * sy;
    } else {
        hx = 0.5f * std::abs(item.size.x) * sx;
        hy = 0.5f * std::abs(item.size.y) * sy;
    }
    if (!upright) hx = hy = std::hypot(hx, hy);
    const float ppu = view.pixels_per_unit;
    const float rx = (hx + item.outline_width) * ppu, ry = (hy + item.outline_width) * ppu;
    return padded(c.x - rx, c.y - ry, c.x + rx, c.y + ry);
}

void Canvas::draw(const DrawList& f, int shake_step, bool from_layer) {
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
    paint(f, shake_step, area, from_layer && layer_usable(f));
    texts_.prune(frames_);
}

std::pair<int, int> Canvas::offset(const DrawList& f, int shake_step) const {
    if (!f.shake) return {0, 0};
    const float h = static_cast<float>(window_.area().h);
    const auto& o = kShake[static_cast<std::size_t>(shake_step) % std::size(kShake)];
    return {static_cast<int>(std::lround(static_cast<float>(o[0]) * h / 1000.0f)),
            static_cast<int>(std::lround(static_cast<float>(o[1]) * h / 1000.0f))};
}

void Canvas::paint(const DrawList& f, int shake_step, const PixelRect& clip, bool from_layer) {
    SDL_Renderer* renderer = window_.renderer();
    const PixelRect& area = window_.area();
    const auto [dx, dy] = offset(f, shake_step);
    shown_offset_ = {dx, dy};
    // Triangles moved by a shake land on pixels of their own, not on the
    // layer's moved by whole pixels.
    if ((dx != 0 || dy != 0) && layer_.triangles) from_layer = false;
    auto set_clip = [&](const PixelRect& r) {
        const SDL_Rect sdl_clip{r.x, r.y, r.w, r.h};
        SDL_RenderSetClipRect(renderer, &sdl_clip);
    };
    // A shaking frame is the still picture moved by whole pixels, so it can
    // come from the layer; the strips it uncovers show the background.
    const PixelRect moved = meet(clip, {area.x + dx, area.y + dy, area.w, area.h});
    if (moved.w <= 0) {
        clip_ = clip;
        set_clip(clip);
        fill_background(f);
    } else if (dx != 0 || dy != 0) {
        const PixelRect strips[] = {
            {clip.x, clip.y, clip.w, moved.y - clip.y},
            {clip.x, moved.y + moved.h, clip.w, clip.y + clip.h - moved.y - moved.h},
            {clip.x, moved.y, moved.x - clip.x, moved.h},
            {moved.x + moved.w, moved.y, clip.x + clip.w - moved.x - moved.w, moved.h},
        };
        for (const PixelRect& strip : strips) {
            if (strip.w <= 0 || strip.h <= 0) continue;
            clip_ = strip;
            set_clip(strip);
            fill_background(f);
        }
    }
    // Drawn where the still picture has it, and put `shift_` further.
    clip_ = {moved.x - dx, moved.y - dy, moved.w, moved.h};
    shift_x_ = dx;
    shift_y_ = dy;
    set_clip(moved);
    if (moved.w > 0) {
        if (from_layer) {
            copy_layer();
        } else {
            fill_background(f);
        }
        const WorldView view = WorldView::make(area, f);
        const bool whole = clip.w == area.w && clip.h == area.h;
        const bool boxed = boxes_.size() == f.items.size();
        vertices_.clear();
        for (std::size_t i = 0; i < f.items.size(); ++i) {
            const DrawItem& item = f.items[i];
            if (from_layer && marks_[i].layered) continue;
            PixelRect found;
            const PixelRect* box = boxed ? &boxes_[i] : nullptr;
            if (!whole && !box) box = &(found = bounds(item, view));
            if (!whole && !overlaps(*box, clip_)) continue;
            if (item.kind == DrawItem::Kind::Text) {
                flush();
                draw_text(item, view);
            } else {
                draw_shape(item, view, box);
            }
        }
        flush();
    }
    shift_x_ = shift_y_ = 0;

    clip_ = clip;
    set_clip(clip);
    draw_ad_overlay(*this, area, f.ad);
    SDL_RenderSetClipRect(renderer, nullptr);
}

FrameHistory::Drawn FrameHistory::draw(Canvas& canvas, const engine::DrawList& frame) {
    const bool changed = dirty || frame.shake || !has_last || !same_picture(frame, last);
    if (!changed) {
        ++idle_frames;
        return Drawn::Nothing;
    }
    // What the screen still shows is kept, and only what changed is drawn
    // again and put on screen, unless the screen was disturbed.
    canvas.follow(frame, has_last ? &last : nullptr);
    // A shake moves the picture every second frame, 30 times a second at the
    // window's pace: in between, only what changed is drawn.
    if (frame.shake && shaken++ % 2 == 0) ++shake_step;
    if (!frame.shake) shaken = 0;
    const bool partial = !dirty && has_last && canvas.draw_changes(frame, last, shake_step, parts);
    last = frame;
    has_last = true;
    dirty = false;
    idle_frames = 0;
    ++frames_drawn;
    if (partial) return Drawn::Parts;
    parts.clear();
    canvas.draw(last, shake_step);
    return Drawn::Whole;
}

}  // namespace bankshot::sdl
