// The canvas's memory of the frames before: which items stayed the same,
// the still layer drawn from those that settled, and the parts of a frame
// that changed.
#include "backend/sdl/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "backend/sdl/damage.hpp"
#include "backend/sdl/triangle_raster.hpp"

namespace bankshot::sdl {

using engine::DrawItem;
using engine::DrawList;

namespace {

// Frames an item (and the view) must stay the same before the still layer
// takes it: a moving thing that stops for a moment is not worth a new layer.
constexpr int kSettled = 12;

// Items whose pixels could come out differently when cut by the edge of a
// part: stretched or turned text copies, and turned gradients. A part that
// touches one takes it whole.
bool drawn_whole(const DrawItem& item) {
    if (item.kind == DrawItem::Kind::Text)
        return item.rotation != 0.0f || std::abs(item.scale.x) != 1.0f || std::abs(item.scale.y) != 1.0f;
    return item.has_gradient && item.rotation != 0.0f;
}

}  // namespace

bool Canvas::layerable(const DrawItem& item) const {
    return drawn_as_spans(item) || (window_.direct() && !sdl_triangles_ && opaque_shape(item));
}

int Canvas::layered_items() const { return layer_.valid ? layer_.items : 0; }

bool Canvas::layer_fits(const DrawList& f) const {
    const PixelRect& a = window_.area();
    return layer_.format == window_.pixel_format() && layer_.row_end.size() == static_cast<std::size_t>(a.h) &&
           layer_.area == a && layer_.camera == f.camera_center && layer_.camera_height == f.camera_height &&
           same_colour(layer_.top, f.background_top) && same_colour(layer_.bottom, f.background_bottom);
}

bool Canvas::layer_usable(const DrawList& f) const {
    return layer_.valid && marks_.size() == f.items.size() && layer_fits(f);
}

void Canvas::follow(const DrawList& f, const DrawList* before) {
    const std::size_t n = f.items.size();
    const PixelRect& area = window_.area();
    const bool same_view = before && before->camera_center == f.camera_center &&
                           before->camera_height == f.camera_height && area == boxes_area_;
    boxes_area_ = area;
    thread_local std::vector<Mark> next;
    next.assign(n, Mark{});
    boxes_before_.swap(boxes_);
    if (before && before->items.size() == marks_.size()) {
        match_items(f.items, before->items, match_);
    } else {
        match_.assign(n, -1);
    }
    kept_before_.assign(before ? before->items.size() : 0, 0);
    const WorldView view = WorldView::make(area, f);
    const bool reuse = same_view && boxes_before_.size() == kept_before_.size();
    boxes_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const int j = match_[i];
        if (j >= 0) {
            next[i] = marks_[static_cast<std::size_t>(j)];
            next[i].age = std::min(next[i].age + 1, 1 << 20);
            kept_before_[static_cast<std::size_t>(j)] = 1;
        }
        // Texts are looked up every frame, which also keeps their textures.
        const bool text = f.items[i].kind == DrawItem::Kind::Text;
        boxes_[i] = reuse && j >= 0 && !text ? boxes_before_[static_cast<std::size_t>(j)] : bounds(f.items[i], view);
    }
    if (!reuse) boxes_before_.clear();
    marks_.swap(next);
    view_age_ = same_view ? view_age_ + 1 : 0;
    check_layer(f);
}

// The layer holds while every item drawn in it is still there, the same and
// under everything drawn over it; it is drawn anew once the view and some
// items it lacks have settled.
void Canvas::check_layer(const DrawList& f) {
    if (!window_.direct() || !window_.keeps_pixels()) return;
    const std::size_t n = f.items.size();
    if (layer_.valid) {
        int layered = 0;
        for (const Mark& m : marks_) layered += m.layered;
        if (layered != layer_.items || !layer_fits(f)) layer_.valid = false;
    }
    if (layer_.valid) {
        // Something that is not in the layer but lies below a layered item
        // now overlaps it: that item goes, and the layer with it.
        thread_local std::vector<PixelRect> loose;
        loose.clear();
        for (std::size_t i = 0; i < n; ++i) {
            if (!marks_[i].layered) {
                if (boxes_[i].w > 0) loose.push_back(boxes_[i]);
                continue;
            }
            for (const PixelRect& r : loose) {
                if (!overlaps(r, boxes_[i])) continue;
                marks_[i].banned = true;
                layer_.valid = false;
                break;
            }
        }
    }
    if (!layer_.valid) {
        for (Mark& m : marks_) m.layered = false;
        layer_.items = 0;
    }
    if (view_age_ < kSettled) return;
    bool wanted = false;
    for (std::size_t i = 0; i < n && !wanted; ++i) {
        const Mark& m = marks_[i];
        wanted = !m.layered && !m.banned && m.age >= kSettled && layerable(f.items[i]);
    }
    // Drawing the layer costs a whole frame: not again and again while things settle.
    if (wanted && (!layer_.valid || frames_ - layer_.built >= kSettled)) build_layer(f);
}

// In order, each settled shape that nothing left out lies under.
void Canvas::take_layer_items(const DrawList& f, const WorldView& view, std::vector<std::size_t>& taken) {
    thread_local std::vector<PixelRect> loose;
    thread_local std::vector<ColourSpan> trial;
    loose.clear();
    taken.clear();
    layer_.triangles = false;
    for (std::size_t i = 0; i < f.items.size(); ++i) {
        Mark& m = marks_[i];
        const DrawItem& item = f.items[i];
        m.layered = !m.banned && m.age >= kSettled && layerable(item);
        const bool triangles = m.layered && !drawn_as_spans(item);
        if (triangles) {
            // Only what comes out as rows of pixels at this view.
            trial.clear();
            m.layered = shape_triangle_spans(item, view, 0.0f, 0.0f, window_.area(), trial);
        }
        for (std::size_t k = 0; k < loose.size() && m.layered; ++k) m.layered = !overlaps(loose[k], boxes_[i]);
        if (m.layered) {
            taken.push_back(i);
            layer_.triangles = layer_.triangles || triangles;
        } else if (boxes_[i].w > 0) {
            loose.push_back(boxes_[i]);
        }
    }
    std::vector<ColourSpan>().swap(trial);
}

void Canvas::build_layer(const DrawList& f) {
    const PixelRect& area = window_.area();
    layer_.area = area;
    layer_.format = window_.pixel_format();
    layer_.camera = f.camera_center;
    layer_.camera_height = f.camera_height;
    layer_.top = f.background_top;
    layer_.bottom = f.background_bottom;
    layer_.built = frames_;

    const WorldView view = WorldView::make(area, f);
    thread_local std::vector<std::size_t> taken;
    take_layer_items(f, view, taken);
    layer_.items = static_cast<int>(taken.size());

    // Band by band, each row as drawing afresh would make it (the background,
    // then the items' spans in their order), kept as runs of one colour:
    // shapes drawn as spans are flat along a row, so a row holds a few runs,
    // not pixels. Only one band's spans are held at a time.
    const std::size_t band_count = static_cast<std::size_t>((area.h + Layer::kBand - 1) / Layer::kBand);
    layer_.bands.resize(band_count);
    layer_.bands.shrink_to_fit();
    layer_.row_end.assign(static_cast<std::size_t>(area.h), 0);
    thread_local std::vector<ColourSpan> all;
    thread_local std::vector<ColourSpan> spans;
    thread_local std::vector<Layer::Run> runs;
    thread_local std::vector<std::uint32_t> row;
    row.assign(static_cast<std::size_t>(area.w), 0);
    for (std::size_t b = 0; b < band_count; ++b) {
        const int first = static_cast<int>(b) * Layer::kBand;
        const PixelRect band{area.x, area.y + first, area.w, std::min(Layer::kBand, area.h - first)};
        all.clear();
        for (const std::size_t i : taken) {
            if (overlaps(boxes_[i], band) && !rasterise_spans(f.items[i], view, band, all))
                shape_triangle_spans(f.items[i], view, 0.0f, 0.0f, band, all);
        }
        std::stable_sort(all.begin(), all.end(), [](const ColourSpan& x, const ColourSpan& y) { return x.y < y.y; });
        runs.clear();
        std::size_t next = 0;
        for (int r = first; r < first + band.h; ++r) {
            spans.clear();
            std::uint8_t c[3];
            background_row(f, area.h, r, c);
            spans.push_back({0, 0, area.w, c[0], c[1], c[2], 255});
            for (; next < all.size() && all[next].y < area.y + r; ++next) {
            }
            for (; next < all.size() && all[next].y == area.y + r; ++next) {
                ColourSpan sp = all[next];
                sp.y = 0;
                sp.x0 -= area.x;
                sp.x1 -= area.x;
                spans.push_back(sp);
            }
            write_spans(spans, window_.lanes(), reinterpret_cast<std::uint8_t*>(row.data()), area.w * 4);
            for (int x = 0; x < area.w; ++x) {
                const std::uint32_t p = row[static_cast<std::size_t>(x)];
                if (x > 0 && runs.back().pixel == p) {
                    ++runs.back().x1;
                } else {
                    runs.push_back({x + 1, p});
                }
            }
            layer_.row_end[static_cast<std::size_t>(r)] = static_cast<std::uint32_t>(runs.size());
        }
        std::vector<Layer::Run>& kept = layer_.bands[b];
        std::vector<Layer::Run>().swap(kept);  // the old band goes before the new one is made
        kept.assign(runs.begin(), runs.end());
    }
    // A layer is drawn seldom: what it was drawn with need not stay.
    std::vector<ColourSpan>().swap(all);
    std::vector<Layer::Run>().swap(runs);
    layer_.valid = true;
}

void Canvas::copy_layer() {
    SDL_RenderFlush(window_.renderer());
    std::uint8_t* const pixels = window_.pixels();
    const int pitch = window_.pitch();
    const PixelRect& area = layer_.area;
    const int x0 = clip_.x - area.x, x1 = x0 + clip_.w;  // in the area's columns
    for (int y = clip_.y; y < clip_.y + clip_.h; ++y) {
        const std::size_t r = static_cast<std::size_t>(y - area.y);
        const std::vector<Layer::Run>& band = layer_.bands[r / Layer::kBand];
        auto* out = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y + shift_y_) * pitch);
        const int to_window = area.x + shift_x_;  // from the area's columns to the window's
        int from = 0;
        const std::uint32_t end = layer_.row_end[r];
        for (std::uint32_t k = r % Layer::kBand == 0 ? 0 : layer_.row_end[r - 1]; k < end && from < x1; ++k) {
            const Layer::Run& run = band[k];
            const int a = std::max(from, x0), b = std::min(run.x1, x1);
            if (a < b) std::fill(out + (a + to_window), out + (b + to_window), run.pixel);
            from = run.x1;
        }
    }
}

bool Canvas::draw_changes(const DrawList& f, const DrawList& before, int shake_step, std::vector<PixelRect>& parts) {
    parts.clear();
    const PixelRect& area = window_.area();
    const auto [dx, dy] = offset(f, shake_step);
    if (!window_.keeps_pixels() || area.w <= 0 || area.h <= 0 || f.shake != before.shake ||
        std::pair{dx, dy} != shown_offset_)
        return false;
    auto placed = [&, dx = dx, dy = dy](const PixelRect& box) {
        return meet({box.x + dx, box.y + dy, box.w, box.h}, area);
    };
    if (!same_backdrop(f, before)) return false;
    if (match_.size() != f.items.size() || boxes_before_.size() != before.items.size()) return false;
    // Wherever only items the two frames share lie, they show the same pixels.
    for (std::size_t i = 0; i < f.items.size(); ++i) {
        if (match_[i] < 0) parts.push_back(placed(boxes_[i]));
    }
    for (std::size_t j = 0; j < before.items.size(); ++j) {
        if (!kept_before_[j]) parts.push_back(placed(boxes_before_[j]));
    }
    merge_rects(parts);
    for (bool grew = true; grew && !parts.empty();) {
        grew = false;
        for (PixelRect& part : parts) {
            for (std::size_t i = 0; i < f.items.size(); ++i) {
                if (!drawn_whole(f.items[i])) continue;
                const PixelRect box = placed(boxes_[i]);
                if (!overlaps(box, part)) continue;
                const PixelRect both = unite(part, box);
                if (area_of(both) != area_of(part)) {
                    part = both;
                    grew = true;
                }
            }
        }
        if (grew) merge_rects(parts);
    }
    long long redrawn = 0;
    for (const PixelRect& part : parts) redrawn += area_of(part);
    // Past half the picture, drawing it whole costs hardly more.
    if (2 * redrawn > area_of(area)) {
        parts.clear();
        return false;
    }
    ++frames_;
    const bool from_layer = layer_usable(f);
    for (const PixelRect& part : parts) paint(f, shake_step, part, from_layer);
    texts_.prune(frames_);
    return true;
}

}  // namespace bankshot::sdl
