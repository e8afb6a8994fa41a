#include "backend/sdl/outline_raster.hpp"

#include <algorithm>
#include <cmath>

namespace bankshot::sdl {

void OutlineRaster::begin(int w, int h) {
    w_ = std::max(0, w);
    h_ = std::max(0, h);
    // Two cells more per row: a segment on the right edge still has
    // somewhere to put the part of its area that lies past it.
    stride_ = w_ + 2;
    acc_.assign(std::size_t(stride_) * std::size_t(h_), 0.0f);
}

void OutlineRaster::line(float x0, float y0, float x1, float y1) {
    if (y0 == y1 || !(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return;
    float dir = 1.0f;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        dir = -1.0f;
    }
    const float dxdy = (x1 - x0) / (y1 - y0);
    const int first = std::max(0, static_cast<int>(std::floor(y0)));
    const int end = std::min(h_, static_cast<int>(std::ceil(y1)));
    for (int row = first; row < end; ++row) {
        const float top = std::max(static_cast<float>(row), y0);
        const float bottom = std::min(static_cast<float>(row + 1), y1);
        // Each row's ends from the segment's own ends, so no error builds up.
        cell_row(row, x0 + (top - y0) * dxdy, x0 + (bottom - y0) * dxdy, (bottom - top) * dir);
    }
}

// The part of a segment inside one row: `d` its signed height there, from
// x = xa to xb. After the row sum, a pixel holds d times the share of its
// row strip that lies right of the segment, and every pixel past it d.
void OutlineRaster::cell_row(int row, float xa, float xb, float d) {
    const float limit = static_cast<float>(w_);
    xa = std::clamp(xa, 0.0f, limit);
    xb = std::clamp(xb, 0.0f, limit);
    const float xl = std::min(xa, xb), xr = std::max(xa, xb);
    float* a = acc_.data() + std::ptrdiff_t(row) * stride_;
    const float left_edge = std::floor(xl);
    const int i0 = static_cast<int>(left_edge);
    const int i1 = static_cast<int>(std::ceil(xr));  // one past the last column touched
    if (i1 <= i0 + 1) {
        // Inside one column: its share is set by where the segment sits on average.
        const float mid = 0.5f * (xa + xb) - left_edge;
        a[i0] += d * (1.0f - mid);
        a[i0 + 1] += d * mid;
        return;
    }
    // Across columns: the segment's height spreads evenly over its width,
    // `s` per pixel; the first and last columns get the triangles it cuts.
    const float s = 1.0f / (xr - xl);
    const float f0 = xl - left_edge;
    const float first = 0.5f * s * (1.0f - f0) * (1.0f - f0);
    const float f1 = xr - static_cast<float>(i1 - 1);
    const float last = 0.5f * s * f1 * f1;  // the part of the last column left of the segment
    a[i0] += d * first;
    if (i1 == i0 + 2) {
        a[i0 + 1] += d * (1.0f - first - last);
    } else {
        const float second = s * (1.5f - f0);
        a[i0 + 1] += d * (second - first);
        for (int x = i0 + 2; x < i1 - 1; ++x) a[x] += d * s;
        const float before_last = second + static_cast<float>(i1 - i0 - 3) * s;
        a[i1 - 1] += d * (1.0f - before_last - last);
    }
    a[i1] += d * last;
}

void OutlineRaster::quad(float x0, float y0, float cx, float cy, float x1, float y1) {
    // A curve strays |p0 - 2c + p1| / 4 from its chord; n pieces stray n^2
    // times less. A sixteenth of a pixel is below what coverage can show.
    const float ddx = x0 - 2.0f * cx + x1, ddy = y0 - 2.0f * cy + y1;
    const float dd = std::sqrt(ddx * ddx + ddy * ddy);
    const int n = std::clamp(static_cast<int>(std::ceil(2.0f * std::sqrt(dd))), 1, 64);
    float px = x0, py = y0;
    for (int i = 1; i <= n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n), u = 1.0f - t;
        const float qx = i == n ? x1 : u * u * x0 + 2.0f * u * t * cx + t * t * x1;
        const float qy = i == n ? y1 : u * u * y0 + 2.0f * u * t * cy + t * t * y1;
        line(px, py, qx, qy);
        px = qx;
        py = qy;
    }
}

void OutlineRaster::finish(std::vector<std::uint8_t>& alpha) {
    alpha.assign(std::size_t(w_) * std::size_t(h_), 0);
    for (int y = 0; y < h_; ++y) {
        const float* a = acc_.data() + std::ptrdiff_t(y) * stride_;
        std::uint8_t* out = alpha.data() + std::ptrdiff_t(y) * w_;
        float sum = 0.0f;
        for (int x = 0; x < w_; ++x) {
            sum += a[x];
            // Nonzero: any winding, either way round, is ink.
            out[x] = static_cast<std::uint8_t>(std::min(1.0f, std::fabs(sum)) * 255.0f + 0.5f);
        }
    }
}

void rasterise_glyph(const GlyphFace& face, const GlyphOutline& g, float scale, float dx, OutlineRaster& raster,
                     GlyphCoverage& out) {
    out = GlyphCoverage{};
    if (g.contours == 0) return;
    const auto px = [&](const OutlinePoint& p) { return dx + static_cast<float>(p.x) * scale; };
    const auto py = [&](const OutlinePoint& p) { return -static_cast<float>(p.y) * scale; };
    float x_min = INFINITY, x_max = -INFINITY, y_min = INFINITY, y_max = -INFINITY;
    for (std::uint32_t c = g.first_contour; c < g.first_contour + g.contours; ++c) {
        for (std::uint32_t k = 0; k < face.contour_points[c]; ++k) {
            const OutlinePoint& p = face.points[face.contour_first[c] + k];
            x_min = std::min(x_min, px(p));
            x_max = std::max(x_max, px(p));
            y_min = std::min(y_min, py(p));
            y_max = std::max(y_max, py(p));
        }
    }
    // Control points count too: a curve stays inside the hull of its points.
    out.left = static_cast<int>(std::floor(x_min));
    out.top = static_cast<int>(std::floor(y_min));
    out.w = static_cast<int>(std::ceil(x_max)) - out.left;
    out.h = static_cast<int>(std::ceil(y_max)) - out.top;
    if (out.w <= 0 || out.h <= 0) {
        out = GlyphCoverage{};
        return;
    }
    raster.begin(out.w, out.h);
    const float ox = static_cast<float>(out.left), oy = static_cast<float>(out.top);
    for (std::uint32_t c = g.first_contour; c < g.first_contour + g.contours; ++c) {
        const OutlinePoint* p = face.points.data() + face.contour_first[c];
        const std::uint32_t n = face.contour_points[c];
        float x = px(p[0]) - ox, y = py(p[0]) - oy;
        for (std::uint32_t k = 1; k < n; ++k) {
            if (p[k].on) {
                const float nx = px(p[k]) - ox, ny = py(p[k]) - oy;
                raster.line(x, y, nx, ny);
                x = nx;
                y = ny;
            } else {
                // The file's contours never end on a control point.
                const float nx = px(p[k + 1]) - ox, ny = py(p[k + 1]) - oy;
                raster.quad(x, y, px(p[k]) - ox, py(p[k]) - oy, nx, ny);
                x = nx;
                y = ny;
                ++k;
            }
        }
        // Closed even if the file's contour stops short of its start.
        raster.line(x, y, px(p[0]) - ox, py(p[0]) - oy);
    }
    raster.finish(out.alpha);
}

}  // namespace bankshot::sdl
