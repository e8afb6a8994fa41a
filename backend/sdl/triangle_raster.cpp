#include "backend/sdl/triangle_raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace bankshot::sdl {

namespace {

// The renderer's vertices carry one bit below the pixel, so that a pixel's
// centre is a whole number too.
constexpr int kFixedBits = 1;

// Past this many pixels from the origin the renderer's 32-bit sums could
// overflow; such vertices are left to it.
constexpr float kFar = 8000.0f;

struct Fixed {
    int x = 0, y = 0;
};

std::uint32_t colour_bits(const Vertex& v) {
    const std::uint8_t c[4] = {v.r, v.g, v.b, v.a};
    std::uint32_t bits = 0;
    std::memcpy(&bits, c, 4);
    return bits;
}

// The batch as the renderer sees it: positions moved, colours as words.
struct Batch {
    const Vertex* v;
    float dx, dy;
    float x(int k) const { return v[k].x + dx; }
    float y(int k) const { return v[k].y + dy; }
    bool same(int a, int b) const { return x(a) == x(b) && y(a) == y(b) && colour_bits(v[a]) == colour_bits(v[b]); }

    // A vertex that repeats one of the triangle before stands for it.
    int remap(const int prev[3], int k) const {
        if (prev[0] == -1) return k;
        for (int i = 0; i < 3; ++i) {
            if (same(prev[i], k)) return prev[i];
        }
        return k;
    }

    // Whether the renderer takes the triangle `k` after `prev` for the
    // second half of an upright rectangle of one colour.
    bool quad(const int prev[3], const int k[3]) const {
        int shared = 0;
        for (int j = 0; j < 3; ++j) shared += prev[j] == k[0] || prev[j] == k[1] || prev[j] == k[2];
        if (shared != 2) return false;
        const float x0 = x(k[0]), y0 = y(k[0]), x1 = x(k[1]), y1 = y(k[1]), x2 = x(k[2]), y2 = y(k[2]);
        int a = 0, b = 0;  // top-left and bottom-right
        if (x0 <= x1 && y0 <= y1) {
            a = x0 <= x2 && y0 <= y2 ? k[0] : k[2];
        } else {
            a = x1 <= x2 && y1 <= y2 ? k[1] : k[2];
        }
        if (x0 >= x1 && y0 >= y1) {
            b = x0 >= x2 && y0 >= y2 ? k[0] : k[2];
        } else {
            b = x1 >= x2 && y1 >= y2 ? k[1] : k[2];
        }
        const int c = k[0] != a && k[0] != b ? k[0] : (k[1] != a && k[1] != b ? k[1] : k[2]);
        const int c2 = prev[0] != a && prev[0] != b ? prev[0] : (prev[1] != a && prev[1] != b ? prev[1] : prev[2]);
        auto corner = [&](int third) {
            return (x(a) == x(third) && y(b) == y(third)) || (y(a) == y(third) && x(b) == x(third));
        };
        if (!corner(c) || !corner(c2)) return false;
        const std::uint32_t col = colour_bits(v[a]);
        return colour_bits(v[b]) == col && colour_bits(v[c]) == col && colour_bits(v[c2]) == col;
    }

    // False where the renderer would not draw these as plain opaque triangles.
    bool plain(std::size_t count) const {
        for (std::size_t i = 0; i < count; ++i) {
            const float px = x(static_cast<int>(i)), py = y(static_cast<int>(i));
            if (v[i].a != 255 || !(std::abs(px) < kFar) || !(std::abs(py) < kFar)) return false;
        }
        int prev[3] = {-1, -1, -1};
        for (std::size_t i = 0; i < count; i += 3) {
            const int n = static_cast<int>(i);
            const int k[3] = {remap(prev, n), remap(prev, n + 1), remap(prev, n + 2)};
            if (prev[0] != -1 && quad(prev, k)) return false;
            std::copy(k, k + 3, prev);
        }
        return true;
    }

    Fixed fixed(int k) const {
        return {static_cast<int>(x(k)) * (1 << kFixedBits), static_cast<int>(y(k)) * (1 << kFixedBits)};
    }
};

int cross(Fixed a, Fixed b, int cx, int cy) { return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x); }

bool top_left(Fixed a, Fixed b, bool clockwise) {
    if (clockwise) return (a.y == b.y && a.x < b.x) || b.y < a.y;
    return (a.y == b.y && b.x < a.x) || a.y < b.y;
}

// n / d rounded down, for d > 0: a product with d's reciprocal, mended
// by one either way, is exact for these sizes and far quicker than a
// division.
std::int64_t floor_div(std::int64_t n, std::int64_t d, double reciprocal) {
    std::int64_t q = static_cast<std::int64_t>(static_cast<double>(n) * reciprocal);
    while (q * d > n) --q;
    while ((q + 1) * d <= n) ++q;
    return q;
}

// A value stepping by a constant, divided (rounded down) by a constant:
// the quotient kept with its remainder, so that a step does not divide.
struct Stepped {
    std::int64_t q = 0, rem = 0, dq = 0, drem = 0, d = 1;
    double reciprocal = 1.0;
    void start(std::int64_t n, std::int64_t step, std::int64_t divisor) {
        d = divisor;
        reciprocal = 1.0 / static_cast<double>(d);
        dq = floor_div(step, d, reciprocal);
        drem = step - dq * d;
        at(n);
    }
    // Jumps to n, the step kept.
    void at(std::int64_t n) {
        q = floor_div(n, d, reciprocal);
        rem = n - q * d;
    }
    void next() {
        q += dq;
        rem += drem;
        if (rem >= d) {
            rem -= d;
            ++q;
        }
    }
};

// Rows of one colour as spans, runs of equal colour merged.
struct SpanSink {
    std::vector<ColourSpan>& out;
    void run(int y, int x0, int x1, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        if (!out.empty()) {
            ColourSpan& last = out.back();
            if (last.y == y && last.x1 == x0 && last.a == 255 && last.r == r && last.g == g && last.b == b) {
                last.x1 = x1;
                return;
            }
        }
        out.push_back({y, x0, x1, r, g, b, 255});
    }
};

// Straight into 32-bit pixels.
struct PixelSink {
    PixelLanes lanes;
    std::uint8_t* pixels;
    int pitch;
    std::uint32_t word(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
        return (std::uint32_t{r} << (8 * lanes.r)) | (std::uint32_t{g} << (8 * lanes.g)) |
               (std::uint32_t{b} << (8 * lanes.b)) | (lanes.a >= 0 ? 0xFFu << (8 * lanes.a) : 0u);
    }
    void run(int y, int x0, int x1, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
        std::fill(row + x0, row + x1, word(r, g, b));
    }
};

template <class Sink>
void fill_triangle(Fixed d0, Fixed d1, Fixed d2, const Vertex& c0, const Vertex& c1, const Vertex& c2,
                   const PixelRect& clip, Sink& sink) {
    int area = cross(d0, d1, d2.x, d2.y);
    if (area == 0) return;
    const int min_x = std::min({d0.x, d1.x, d2.x}), max_x = std::max({d0.x, d1.x, d2.x});
    const int min_y = std::min({d0.y, d1.y, d2.y}), max_y = std::max({d0.y, d1.y, d2.y});
    const int bx = min_x >> kFixedBits, by = min_y >> kFixedBits;
    const int x0 = std::max(bx, clip.x), x1 = std::min(bx + ((max_x - min_x) >> kFixedBits), clip.x + clip.w);
    const int y0 = std::max(by, clip.y), y1 = std::min(by + ((max_y - min_y) >> kFixedBits), clip.y + clip.h);
    if (x1 <= x0 || y1 <= y0 || clip.w <= 0 || clip.h <= 0) return;

    const bool clockwise = area > 0;
    area = std::abs(area);
    const int sign = clockwise ? 1 : -1;
    // Per pixel to the right (sx) and per row down (sy) of each weight.
    const int sx[3] = {sign * ((d1.y - d2.y) << kFixedBits), sign * ((d2.y - d0.y) << kFixedBits),
                       sign * ((d0.y - d1.y) << kFixedBits)};
    const int sy[3] = {sign * ((d2.x - d1.x) << kFixedBits), sign * ((d0.x - d2.x) << kFixedBits),
                       sign * ((d1.x - d0.x) << kFixedBits)};
    const int px = (x0 << kFixedBits) + (1 << kFixedBits) / 2, py = (y0 << kFixedBits) + (1 << kFixedBits) / 2;
    const std::int64_t row0[3] = {std::int64_t{sign} * cross(d1, d2, px, py),
                                  std::int64_t{sign} * cross(d2, d0, px, py),
                                  std::int64_t{sign} * cross(d0, d1, px, py)};
    const int bias[3] = {top_left(d1, d2, clockwise) ? 0 : -1, top_left(d2, d0, clockwise) ? 0 : -1,
                         top_left(d0, d1, clockwise) ? 0 : -1};
    const bool uniform = colour_bits(c0) == colour_bits(c1) && colour_bits(c1) == colour_bits(c2);
    const int w = x1 - x0, h = y1 - y0;

    // A pixel x of a row is inside while every weight plus its bias,
    // (row + bias) + x * sx, is at least zero: a first pixel for each edge
    // that rises along the row, a last for each that falls. Those bounds
    // are quotients that step from row to row.
    Stepped edge[3];
    for (int i = 0; i < 3; ++i) {
        if (sx[i] != 0) edge[i].start(row0[i] + bias[i], sy[i], std::abs(sx[i]));
    }
    const std::uint8_t Vertex::*lanes[3] = {&Vertex::r, &Vertex::g, &Vertex::b};
    const Vertex* corner[3] = {&c0, &c1, &c2};
    Stepped mix[3];       // each channel's mix at the row's first pixel
    std::int64_t across[3] = {0, 0, 0}, down[3] = {0, 0, 0}, at_x0[3] = {0, 0, 0};
    if (!uniform) {
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < 3; ++i) {
                const std::int64_t c = corner[i]->*lanes[k];
                across[k] += sx[i] * c;
                down[k] += sy[i] * c;
                at_x0[k] += row0[i] * c;
            }
            mix[k].start(0, across[k], area);
        }
    }
    for (int y = 0; y < h; ++y) {
        int lo = 0, hi = w;
        for (int i = 0; i < 3; ++i) {
            const std::int64_t at = row0[i] + bias[i] + std::int64_t{sy[i]} * y;
            if (sx[i] > 0) {
                lo = static_cast<int>(std::max<std::int64_t>(lo, -edge[i].q));
            } else if (sx[i] < 0) {
                hi = static_cast<int>(std::min<std::int64_t>(hi, std::max<std::int64_t>(0, edge[i].q + 1)));
            } else if (at < 0) {
                hi = 0;
            }
            if (sx[i] != 0) edge[i].next();
        }
        if (lo >= hi) continue;
        const int row = y0 + y;
        if (uniform) {
            sink.run(row, x0 + lo, x0 + hi, c0.r, c0.g, c0.b);
            continue;
        }
        for (int k = 0; k < 3; ++k) mix[k].at(at_x0[k] + down[k] * y + across[k] * lo);
        int from = lo;
        auto r = static_cast<std::uint8_t>(mix[0].q), g = static_cast<std::uint8_t>(mix[1].q),
             b = static_cast<std::uint8_t>(mix[2].q);
        for (int x = lo + 1; x < hi; ++x) {
            for (Stepped& m : mix) m.next();
            const auto nr = static_cast<std::uint8_t>(mix[0].q), ng = static_cast<std::uint8_t>(mix[1].q),
                       nb = static_cast<std::uint8_t>(mix[2].q);
            if (nr != r || ng != g || nb != b) {
                sink.run(row, x0 + from, x0 + x, r, g, b);
                from = x;
                r = nr;
                g = ng;
                b = nb;
            }
        }
        sink.run(row, x0 + from, x0 + hi, r, g, b);
    }
}

template <class Sink>
bool fill_batch(const Vertex* vertices, std::size_t count, float dx, float dy, const PixelRect& clip, Sink& sink) {
    if (count % 3 != 0) return false;
    const Batch batch{vertices, dx, dy};
    if (!batch.plain(count)) return false;
    for (std::size_t i = 0; i < count; i += 3) {
        const int n = static_cast<int>(i);
        fill_triangle(batch.fixed(n), batch.fixed(n + 1), batch.fixed(n + 2), vertices[i], vertices[i + 1],
                      vertices[i + 2], clip, sink);
    }
    return true;
}

}  // namespace

bool opaque_triangle_spans(const Vertex* vertices, std::size_t count, float dx, float dy, const PixelRect& clip,
                           std::vector<ColourSpan>& out) {
    SpanSink sink{out};
    return fill_batch(vertices, count, dx, dy, clip, sink);
}

bool shape_triangle_spans(const engine::DrawItem& item, const WorldView& view, float dx, float dy,
                          const PixelRect& clip, std::vector<ColourSpan>& out) {
    thread_local std::vector<Vertex> vertices;
    vertices.clear();
    tessellate(item, view, vertices);
    return opaque_triangle_spans(vertices.data(), vertices.size(), dx, dy, clip, out);
}

bool shape_triangle_pixels(const engine::DrawItem& item, const WorldView& view, float dx, float dy,
                           const PixelRect& clip, const PixelLanes& lanes, std::uint8_t* pixels, int pitch) {
    thread_local std::vector<Vertex> vertices;
    vertices.clear();
    tessellate(item, view, vertices);
    PixelSink sink{lanes, pixels, pitch};
    return fill_batch(vertices.data(), vertices.size(), dx, dy, clip, sink);
}

bool opaque_shape(const engine::DrawItem& item) {
    if (item.kind != engine::DrawItem::Kind::Shape) return false;
    const bool outline = item.outline_width > 0.0f && item.outline.a > 0.0f;
    return item.alpha >= 1.0f && item.fill.a >= 1.0f && (!item.has_gradient || item.gradient_bottom.a >= 1.0f) &&
           (!outline || item.outline.a >= 1.0f);
}

}  // namespace bankshot::sdl
