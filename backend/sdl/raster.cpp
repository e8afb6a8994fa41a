// Shapes as pixels: triangles for SDL's renderer, and rows of pixels for the
// software path, which fills them far quicker than triangles.
#include "backend/sdl/picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace bankshot::sdl {

using engine::DrawItem;
using engine::ShapeKind;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Enough segments that an arc of this many pixels of radius looks round.
int arc_segments(float radius_px, float turn_fraction) {
    // Works on the full circle first, between 12 and 128 segments, then takes the arc's share. A
    // radius of 10 pixels gives 9 + 12 = 21, and a quarter turn of that is 5.25, rounded up to 6.
    const int full = std::clamp(static_cast<int>(std::ceil(radius_px * 0.9f)) + 12, 12, 128);
    return std::max(2, static_cast<int>(std::ceil(static_cast<float>(full) * turn_fraction)));
}

// Appends both end points, so segments + 1 points in all. `segments` must not be zero;
// arc_segments never returns less than 2.
void add_arc(std::vector<Vec2>& pts, Vec2 c, float r, float from, float to, int segments) {
    for (int i = 0; i <= segments; ++i) {
        const float t = from + (to - from) * static_cast<float>(i) / static_cast<float>(segments);
        pts.push_back({c.x + r * std::cos(t), c.y + r * std::sin(t)});
    }
}

// The shape's edge in local units, counter-clockwise (y up). `px_per_unit`
// chooses how finely curves are cut.
void boundary(const DrawItem& item, float px_per_unit, std::vector<Vec2>& pts) {
    pts.clear();
    const float hw = std::abs(item.size.x) * 0.5f;
    const float hh = std::abs(item.size.y) * 0.5f;
    switch (item.shape) {
        case ShapeKind::Rect:
            pts = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
            break;
        case ShapeKind::RoundedRect: {
            // A radius above half the shorter side would make the corner arcs overlap, so it is
            // capped there. The straight sides need no points of their own: they are the gaps
            // between one arc's end and the next one's start.
            const float r = std::clamp(item.corner_radius, 0.0f, std::min(hw, hh));
            if (r <= 0.0f) {
                pts = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
                break;
            }
            const int n = arc_segments(r * px_per_unit, 0.25f);
            add_arc(pts, {hw - r, -hh + r}, r, -kPi / 2, 0.0f, n);
            add_arc(pts, {hw - r, hh - r}, r, 0.0f, kPi / 2, n);
            add_arc(pts, {-hw + r, hh - r}, r, kPi / 2, kPi, n);
            add_arc(pts, {-hw + r, -hh + r}, r, kPi, 1.5f * kPi, n);
            break;
        }
        case ShapeKind::Circle: {
            // Only the width sets the radius; size.y plays no part. The loop stops short of the
            // full turn, so the first point is not repeated at the end.
            const float r = hw;
            const int n = arc_segments(r * px_per_unit, 1.0f);
            for (int i = 0; i < n; ++i) {
                const float t = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(n);
                pts.push_back({r * std::cos(t), r * std::sin(t)});
            }
            break;
        }
        case ShapeKind::Capsule: {
            // The round ends sit on the longer axis with half the shorter side as radius. A 4 x 2
            // capsule gets r = 1 and arc centres at x = 1 and x = -1.
            if (hw >= hh) {
                const float r = hh;
                const int n = arc_segments(r * px_per_unit, 0.5f);
                add_arc(pts, {hw - r, 0.0f}, r, -kPi / 2, kPi / 2, n);
                add_arc(pts, {-hw + r, 0.0f}, r, kPi / 2, 1.5f * kPi, n);
            } else {
                const float r = hw;
                const int n = arc_segments(r * px_per_unit, 0.5f);
                add_arc(pts, {0.0f, hh - r}, r, 0.0f, kPi, n);
                add_arc(pts, {0.0f, -hh + r}, r, kPi, 2.0f * kPi, n);
            }
            break;
        }
        case ShapeKind::Polygon: {
            // Drops points that repeat their predecessor, and below a last point that repeats the
            // first, because an edge of no length has no direction to take a normal from.
            for (const Vec2& p : item.points) {
                if (pts.empty() || !(p == pts.back())) pts.push_back(p);
            }
            if (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
            // Twice the signed area. It is negative for a clockwise polygon, which is then
            // reversed, as the inward normals and the convexity test rely on counter-clockwise
            // order.
            float area2 = 0.0f;
            for (std::size_t i = 0; i < pts.size(); ++i) {
                const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
                area2 += a.x * b.y - b.x * a.y;
            }
            if (area2 < 0.0f) std::reverse(pts.begin(), pts.end());
            break;
        }
    }
}

// Positive when b lies to the left of the line from o to a, zero when the three are in line.
float cross(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Needs a counter-clockwise triangle. Points on its border count as inside.
bool inside_triangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return cross(a, b, p) >= 0.0f && cross(b, c, p) >= 0.0f && cross(c, a, p) >= 0.0f;
}

struct Colour8 {
    std::uint8_t r, g, b, a;
};

// Alpha scales only the alpha byte. The colour channels are not premultiplied.
Colour8 colour8(const Color& c, float alpha) { return {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a * alpha)}; }

Colour8 mix(const Color& top, const Color& bottom, float t, float alpha) {
    t = std::clamp(t, 0.0f, 1.0f);
    Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
            top.a + (bottom.a - top.a) * t};
    return colour8(c, alpha);
}

}  // namespace

// Ear clipping: cuts off a convex corner whose triangle holds no other vertex, until three
// vertices remain. Triples are appended, and fewer than three points add nothing. For a
// counter-clockwise square the first corner gives 3, 0, 1 and the rest gives 1, 2, 3.
void triangulate(const std::vector<Vec2>& polygon, std::vector<int>& indices) {
    const int n = static_cast<int>(polygon.size());
    if (n < 3) return;
    float area2 = 0.0f;
    for (int i = 0; i < n; ++i) {
        const Vec2 a = polygon[i], b = polygon[(i + 1) % n];
        area2 += a.x * b.y - b.x * a.y;
    }
    std::vector<int> ring(n);
    // The ring holds indices into `polygon`, so the triples fit the caller's own order even when
    // the walk is reversed.
    for (int i = 0; i < n; ++i) ring[i] = area2 >= 0.0f ? i : n - 1 - i;  // counter-clockwise

    // Remembers where this polygon's triples begin, so that a failed cut can be undone without
    // touching what the caller already had.
    const std::size_t start = indices.size();
    int guard = 2 * n * n + 8;
    while (ring.size() > 3 && guard-- > 0) {
        bool cut = false;
        const int m = static_cast<int>(ring.size());
        for (int i = 0; i < m; ++i) {
            const int ia = ring[(i + m - 1) % m], ib = ring[i], ic = ring[(i + 1) % m];
            const Vec2 a = polygon[ia], b = polygon[ib], c = polygon[ic];
            if (cross(a, b, c) <= 0.0f) continue;  // reflex or flat corner
            bool blocked = false;
            for (int j = 0; j < m && !blocked; ++j) {
                const int k = ring[j];
                if (k == ia || k == ib || k == ic) continue;
                const Vec2 p = polygon[k];
                // Another vertex at the same place as a corner lies on the triangle's border and
                // would otherwise block the cut.
                if (p == a || p == b || p == c) continue;
                blocked = inside_triangle(p, a, b, c);
            }
            if (blocked) continue;
            indices.insert(indices.end(), {ia, ib, ic});
            ring.erase(ring.begin() + i);
            cut = true;
            break;
        }
        // A whole pass without an ear means that no later pass would find one either, since the
        // ring has not changed.
        if (!cut) break;
    }
    if (ring.size() == 3) {
        indices.insert(indices.end(), {ring[0], ring[1], ring[2]});
        return;
    }
    // Self-crossing or degenerate outline: a fan still covers a convex-ish shape.
    indices.resize(start);
    for (int i = 1; i + 1 < n; ++i) indices.insert(indices.end(), {0, i, i + 1});
}

namespace {

// A shape's edge and the inner edge of its outline, in local units, plus
// what is needed to place and colour them.
struct ShapeEdges {
    // Counter-clockwise. `inner` has the same number of points in the same order, so index i pairs
    // the two edges.
    std::vector<Vec2> edge;
    std::vector<Vec2> inner;  // equal to `edge` without an outline
    // Width in local units after limiting; 0 means that no outline is drawn.
    float outline = 0.0f;
    // The highest and lowest y of the edge, the range over which a gradient runs.
    float top = 0.0f;
    float bottom = 0.0f;
    bool convex = true;
};

// Expects counter-clockwise points, where a right turn is a dent. The small tolerance lets points
// in a straight line pass despite rounding.
bool is_convex(const std::vector<Vec2>& pts) {
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (cross(pts[i], pts[(i + 1) % n], pts[(i + 2) % n]) < -1e-7f) return false;
    }
    return true;
}

// False when the item draws nothing.
bool shape_edges(const DrawItem& item, const WorldView& view, ShapeEdges& s) {
    if (item.kind != DrawItem::Kind::Shape || !(item.alpha > 0.0f)) return false;
    // The larger scale decides how finely curves are cut, so a shape stretched along one axis
    // still looks round there.
    const float scale_max = std::max(std::abs(item.scale.x), std::abs(item.scale.y));
    boundary(item, view.pixels_per_unit * scale_max, s.edge);
    const int n = static_cast<int>(s.edge.size());
    if (n < 3) return false;
    s.top = s.bottom = s.edge[0].y;
    for (const Vec2& p : s.edge) {
        s.top = std::max(s.top, p.y);
        s.bottom = std::min(s.bottom, p.y);
    }
    s.convex = item.shape != ShapeKind::Polygon || is_convex(s.edge);

    // The outline lies inside the shape's edge, so a sprite covers exactly its size.
    float width = std::max(0.0f, item.outline_width);
    // Half the shorter side is the most an outline can take before opposite inner edges pass each
    // other. A circle is measured by its width alone, as in boundary(). Polygons get no such cap.
    if (item.shape != ShapeKind::Polygon) {
        const float d = item.shape == ShapeKind::Circle ? std::abs(item.size.x)
                                                         : std::min(std::abs(item.size.x), std::abs(item.size.y));
        width = std::min(width, d * 0.5f);
    }
    s.outline = item.outline.a > 0.0f ? width : 0.0f;
    // Starting from a copy gives every point a valid partner, both without an outline and where
    // the loop below skips a point.
    s.inner.assign(s.edge.begin(), s.edge.end());
    if (s.outline <= 0.0f) return true;
    for (int i = 0; i < n; ++i) {
        const Vec2 prev = s.edge[(i + n - 1) % n], cur = s.edge[i], next = s.edge[(i + 1) % n];
        const Vec2 d1 = cur - prev, d2 = next - cur;
        const float l1 = d1.length(), l2 = d2.length();
        if (l1 <= 0.0f || l2 <= 0.0f) continue;
        // Inward normals of a counter-clockwise outline point left of each edge.
        const Vec2 n1{-d1.y / l1, d1.x / l1}, n2{-d2.y / l2, d2.x / l2};
        // The inner point moves along the bisector of both normals, by the outline divided by the
        // cosine to one normal. At a square corner the cosine is 0.707, so an outline of 1 moves
        // the point 1.414 and each side moves in by exactly 1. Opposite normals cancel out, and n2
        // stands in for the bisector.
        Vec2 m = n1 + n2;
        const float ml = m.length();
        m = ml < 1e-6f ? n2 : m * (1.0f / ml);
        const float cosine = std::max(m.x * n2.x + m.y * n2.y, 0.25f);  // miter limit of 4
        s.inner[i] = cur + m * (s.outline / cosine);
    }
    return true;
}

struct Placement {
    Vec2 centre;  // pixels
    float c = 1.0f, s = 0.0f;
    Vec2 scale;
    float ppu = 1.0f;

    Placement(const DrawItem& item, const WorldView& view)
        : centre(view.to_pixels(item.center)),
          c(std::cos(to_radians(item.rotation))),
          s(std::sin(to_radians(item.rotation))),
          scale(item.scale),
          ppu(view.pixels_per_unit) {}

    // Scales first, then turns, then converts to pixels; another order would skew a turned shape
    // of uneven scale. The minus on y turns y up into rows down, so a positive rotation looks
    // counter-clockwise: at 90 degrees, local (1, 0) lands straight above the centre.
    Vec2 operator()(Vec2 local) const {
        const float x = local.x * scale.x, y = local.y * scale.y;
        return {centre.x + (x * c - y * s) * ppu, centre.y - (x * s + y * c) * ppu};
    }
};

// A gradient counts as filled when either end is visible, even if the other is fully transparent.
bool is_filled(const DrawItem& item) { return item.fill.a > 0.0f || (item.has_gradient && item.gradient_bottom.a > 0.0f); }

}  // namespace

DrawItem shape_item(engine::ShapeKind kind, Vec2 center, Vec2 size, Color fill) {
    DrawItem it;
    it.shape = kind;
    it.center = center;
    it.size = size;
    it.fill = fill;
    return it;
}

void tessellate(const DrawItem& item, const WorldView& view, std::vector<Vertex>& out) {
    // Kept per thread so its vectors hold on to their memory between calls. shape_edges() refills
    // it each time it returns true.
    thread_local ShapeEdges s;
    if (!shape_edges(item, view, s)) return;
    const int n = static_cast<int>(s.edge.size());
    const Placement place(item, view);
    const float span = s.top - s.bottom;
    auto put = [&](Vec2 local, Colour8 col) {
        const Vec2 p = place(local);
        Vertex v;
        v.x = p.x;
        v.y = p.y;
        v.r = col.r;
        v.g = col.g;
        v.b = col.b;
        v.a = col.a;
        out.push_back(v);
    };
    // Goes by local y, so a gradient turns with its shape. With the top at 1 and the bottom at -1,
    // a point at y = 0 gets (1 - 0) / 2, an even mix. A shape of no height takes the flat fill,
    // which avoids dividing by zero.
    auto fill_colour = [&](Vec2 local) {
        if (!item.has_gradient || span <= 0.0f) return colour8(item.fill, item.alpha);
        return mix(item.fill, item.gradient_bottom, (s.top - local.y) / span, item.alpha);
    };

    // The fill stops at the inner edge and the outline covers the band beyond it, so a translucent
    // outline does not blend with the fill beneath.
    if (is_filled(item)) {
        if (s.convex) {
            const Vec2 mid{0.0f, 0.0f};
            const Colour8 mid_colour = fill_colour(mid);
            for (int i = 0; i < n; ++i) {
                const Vec2 a = s.inner[i], b = s.inner[(i + 1) % n];
                put(mid, mid_colour);
                put(a, fill_colour(a));
                put(b, fill_colour(b));
            }
        } else {
            // Cut along the outer edge, which is a simple polygon; the inner
            // edge follows it vertex for vertex.
            thread_local std::vector<int> tris;
            tris.clear();
            triangulate(s.edge, tris);
            for (int idx : tris) put(s.inner[idx], fill_colour(s.inner[idx]));
        }
    }
    // Each edge gives one quad between outer and inner edge, cut into two triangles along the line
    // from inner i to outer j.
    if (s.outline > 0.0f) {
        const Colour8 oc = colour8(item.outline, item.alpha);
        for (int i = 0; i < n; ++i) {
            const int j = (i + 1) % n;
            put(s.edge[i], oc);
            put(s.edge[j], oc);
            put(s.inner[i], oc);
            put(s.inner[i], oc);
            put(s.edge[j], oc);
            put(s.inner[j], oc);
        }
    }
}

namespace {

// The pixels [x0, x1) of each row whose centre lies inside a convex
// polygon, clipped to `clip`, indexed by row - first; x0 >= x1 for none.
// Each edge visits only the rows it crosses.
void convex_rows(const std::vector<Vec2>& px, const PixelRect& clip, int& first, std::vector<std::pair<int, int>>& rows) {
    rows.clear();
    float lo = px[0].y, hi = px[0].y;
    for (const Vec2& p : px) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
    }
    // A row belongs to the shape when its centre y + 0.5 lies in [lo, hi). For 2.3 to 5.5 that is
    // rows 2 to 4: the centre of row 5 is exactly 5.5 and is left out, so two shapes sharing that
    // edge do not both paint the row.
    first = std::max(clip.y, static_cast<int>(std::ceil(lo - 0.5f)));
    const int last = std::min(clip.y + clip.h - 1, static_cast<int>(std::ceil(hi - 0.5f)) - 1);
    if (last < first) return;
    thread_local std::vector<float> left, right;
    const std::size_t count = static_cast<std::size_t>(last - first + 1);
    // Starting values the wrong way round: a row that no edge crosses keeps left > right and comes
    // out as the empty pair 0, 0.
    left.assign(count, 1e30f);
    right.assign(count, -1e30f);
    const std::size_t n = px.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 a = px[i], b = px[(i + 1) % n];
        // A level edge crosses no row centres, and its slope would divide by zero.
        if (a.y == b.y) continue;
        if (a.y > b.y) std::swap(a, b);
        // Rows whose centre y + 0.5 lies in [a.y, b.y).
        const int y0 = std::max(first, static_cast<int>(std::ceil(a.y - 0.5f)));
        const int y1 = std::min(last, static_cast<int>(std::ceil(b.y - 0.5f)) - 1);
        const float slope = (b.x - a.x) / (b.y - a.y);
        for (int y = y0; y <= y1; ++y) {
            const float x = a.x + (static_cast<float>(y) + 0.5f - a.y) * slope;
            const std::size_t k = static_cast<std::size_t>(y - first);
            // A convex outline meets a row's centre line in one stretch, so the smallest and
            // largest crossing are its two ends.
            left[k] = std::min(left[k], x);
            right[k] = std::max(right[k], x);
        }
    }
    rows.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        int x0 = 0, x1 = 0;
        if (left[k] <= right[k]) {
            // The same half-open rule across: crossings at 2.3 and 5.5 give [2, 5), pixels 2 to 4.
            // Clipping may leave x0 >= x1, which callers read as empty.
            x0 = std::max(clip.x, static_cast<int>(std::ceil(left[k] - 0.5f)));
            x1 = std::min(clip.x + clip.w, static_cast<int>(std::ceil(right[k] - 0.5f)));
        }
        rows.emplace_back(x0, x1);
    }
}

}  // namespace

bool rasterise_spans(const DrawItem& item, const WorldView& view, const PixelRect& clip, std::vector<ColourSpan>& out) {
    thread_local ShapeEdges s;
    // True means that nothing is left for tessellate() to do, so text and invisible shapes return
    // true with no spans added.
    if (item.kind != DrawItem::Kind::Shape) return true;
    if (!shape_edges(item, view, s)) return true;
    const float turn = std::fmod(std::abs(item.rotation), 360.0f);
    const bool upright = turn == 0.0f;
    // Decided before the first span is added, so false leaves `out` untouched. A gradient needs an
    // upright shape because each row is given a single colour.
    if (!s.convex || (item.has_gradient && !upright)) return false;

    const Placement place(item, view);
    thread_local std::vector<Vec2> outer_px, inner_px;
    outer_px.clear();
    inner_px.clear();
    for (const Vec2& p : s.edge) outer_px.push_back(place(p));
    for (const Vec2& p : s.inner) inner_px.push_back(place(p));

    thread_local std::vector<std::pair<int, int>> outer_rows, inner_rows;
    int outer_first = 0, inner_first = 0;
    convex_rows(outer_px, clip, outer_first, outer_rows);
    const bool ring = s.outline > 0.0f;
    if (ring) convex_rows(inner_px, clip, inner_first, inner_rows);

    const Colour8 flat = colour8(item.fill, item.alpha);
    const float span = s.top - s.bottom;
    // Turns pixel rows back into local y for the gradient. A negative scale keeps its sign, so a
    // flipped shape has a flipped gradient; a zero scale gives 0 instead of a division by zero.
    const float local_per_pixel = place.ppu * item.scale.y != 0.0f ? 1.0f / (place.ppu * item.scale.y) : 0.0f;
    const bool filled = is_filled(item);
    const Colour8 oc = colour8(item.outline, item.alpha);
    auto emit = [&](int y, int x0, int x1, Colour8 c) {
        if (x0 < x1 && c.a > 0) out.push_back({y, x0, x1, c.r, c.g, c.b, c.a});
    };
    for (std::size_t k = 0; k < outer_rows.size(); ++k) {
        const int y = outer_first + static_cast<int>(k);
        const auto [ox0, ox1] = outer_rows[k];
        if (ox0 >= ox1) continue;
        int ix0 = ox1, ix1 = ox1;  // no inner part: the whole row is outline
        if (!ring) {
            ix0 = ox0;
        } else {
            // The inner rows start at their own first row, so the index is shifted. Rows above or
            // below the inner edge stay all outline.
            const int ik = y - inner_first;
            if (ik >= 0 && ik < static_cast<int>(inner_rows.size()) && inner_rows[ik].first < inner_rows[ik].second) {
                // Clamping keeps the three pieces side by side despite rounding. An outer row [2,
                // 10) with inner [4, 8) gives outline [2, 4), fill [4, 8) and outline [8, 10),
                // each pixel once.
                ix0 = std::clamp(inner_rows[ik].first, ox0, ox1);
                ix1 = std::clamp(inner_rows[ik].second, ix0, ox1);
            }
        }
        if (ring) {
            emit(y, ox0, ix0, oc);
            emit(y, ix1, ox1, oc);
        }
        if (filled && ix0 < ix1) {
            Colour8 c = flat;
            if (item.has_gradient && span > 0.0f) {
                // Samples at the row's centre, as the coverage test does. Subtracting y from the
                // centre undoes the flip from y up to rows down.
                const float local_y = (place.centre.y - (static_cast<float>(y) + 0.5f)) * local_per_pixel;
                c = mix(item.fill, item.gradient_bottom, (s.top - local_y) / span, item.alpha);
            }
            emit(y, ix0, ix1, c);
        }
    }
    return true;
}

// Has to give the same answer as the refusals in rasterise_spans(): a turned gradient or a dented
// polygon is not taken. Text is false here although rasterise_spans() returns true for it.
bool drawn_as_spans(const DrawItem& item) {
    if (item.kind != DrawItem::Kind::Shape) return false;
    if (item.has_gradient && std::fmod(std::abs(item.rotation), 360.0f) != 0.0f) return false;
    if (item.shape != ShapeKind::Polygon) return true;
    thread_local std::vector<Vec2> pts;
    // The 1.0 only affects how curves are cut, and a polygon has none. Fewer than three points
    // count as taken, since such a shape draws nothing.
    boundary(item, 1.0f, pts);
    return pts.size() < 3 || is_convex(pts);
}

// Does no clipping: spans must already lie within the pixels, as those from rasterise_spans() do
// when its clip does. Spans are written in order, so later ones cover or blend over earlier ones.
void write_spans(const std::vector<ColourSpan>& spans, const PixelLanes& lanes, std::uint8_t* pixels, int pitch) {
    for (const ColourSpan& sp : spans) {
        std::uint8_t bytes[4] = {0, 0, 0, 0};
        bytes[lanes.r] = sp.r;
        bytes[lanes.g] = sp.g;
        bytes[lanes.b] = sp.b;
        // The source alpha byte is 255 rather than sp.a because blending multiplies it by sp.a
        // below, giving a + d * (255 - a) / 255.
        if (lanes.a >= 0) bytes[lanes.a] = 255;
        std::uint8_t* p = pixels + static_cast<std::ptrdiff_t>(sp.y) * pitch + static_cast<std::ptrdiff_t>(sp.x0) * 4;
        const int n = sp.x1 - sp.x0;
        if (sp.a == 255) {
            std::uint32_t colour = 0;
            // Copying the bytes keeps their order in memory, so the word is right on either
            // endianness. The fill writes whole 32-bit words, so the pixel rows must be aligned
            // for them.
            std::memcpy(&colour, bytes, 4);
            std::uint32_t* px = reinterpret_cast<std::uint32_t*>(p);
            std::fill(px, px + n, colour);
            continue;
        }
        // Source over, byte by byte in 16-bit sums, which vectorises well;
        // the alpha byte, where there is one, comes out as SDL's blending makes it.
        const unsigned a = sp.a, ia = 255u - sp.a;
        // The source's share is the same for the whole span, so it is worked out once, with 128
        // added for rounding. Together with d * ia the sum is at most 255 * 255 + 128 = 65153,
        // which fits 16 bits.
        const std::uint16_t s0 = static_cast<std::uint16_t>(bytes[0] * a + 128u),
                            s1 = static_cast<std::uint16_t>(bytes[1] * a + 128u),
                            s2 = static_cast<std::uint16_t>(bytes[2] * a + 128u),
                            s3 = static_cast<std::uint16_t>(bytes[3] * a + 128u);
        auto blend = [ia](std::uint8_t d, std::uint16_t s) {
            // With d = 100, a source byte of 200 and a = 128, t is 12700 + 25728 = 38428. Adding t
            // >> 8 = 150 and shifting gives 150, the rounded value of 38300 / 255.
            const std::uint16_t t = static_cast<std::uint16_t>(d * ia + s);
            return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);  // exact rounding of / 255
        };
        for (int x = 0; x < n; ++x, p += 4) {
            p[0] = blend(p[0], s0);
            p[1] = blend(p[1], s1);
            p[2] = blend(p[2], s2);
            p[3] = blend(p[3], s3);
        }
    }
}

}  // namespace bankshot::sdl
