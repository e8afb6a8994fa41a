/*
 * Composes the icon as a list of shapes and renders it to RGBA pixels without a window.
 * icon_picture() builds the list from back to front, and draw_icon() tessellates it into one batch
 * of triangles, draws them with SDL's software renderer on an oversized canvas and averages blocks
 * of that canvas down to the asked size. The result is written to `out` only once drawing has
 * succeeded, so a failed call leaves it as it was.
 */
#include "backend/sdl/icon.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "backend/sdl/picture.hpp"

namespace bankshot::sdl {

namespace {

using engine::DrawItem;
using engine::ShapeKind;

// `rgb` is 0xRRGGBB, each byte scaled to 0..1: 0xFFC93C gives 1.0, 201/255 = 0.79 and 60/255 =
// 0.24.
Color hex(unsigned rgb, float alpha = 1.0f) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

// Five points, `outer` and `inner` in radius, pointing up.
std::vector<Vec2> star(float outer, float inner) {
    std::vector<Vec2> pts;
    // Ten corners 36 degrees apart, starting straight up at 90 degrees, with even ones on the
    // outer radius and odd ones on the inner. star(0.62, 0.26) starts at (0, 0.62), and its next
    // corner lies at 126 degrees, 0.26 out.
    for (int i = 0; i < 10; ++i) {
        const float r = i % 2 == 0 ? outer : inner;
        const float a = std::numbers::pi_v<float> / 2.0f + static_cast<float>(i) * std::numbers::pi_v<float> / 5.0f;
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return pts;
}

// Dots after `a` up to `b` (the last one at `b` when `to_end`), fading in
// towards `b`.
void trail(std::vector<DrawItem>& items, Vec2 a, Vec2 b, int dots, bool to_end, float alpha_from, float alpha_to) {
    for (int i = 1; i <= dots; ++i) {
        // Counting from 1 leaves `a` itself without a dot. Four dots with `to_end` sit at t =
        // 0.25, 0.5, 0.75 and 1; two without it sit at 1/3 and 2/3, which keeps the end free.
        const float t = static_cast<float>(i) / static_cast<float>(to_end ? dots : dots + 1);
        DrawItem d = shape_item(ShapeKind::Circle, a + (b - a) * t, {0.58f, 0.58f}, hex(0xFFC93C));
        d.alpha = alpha_from + (alpha_to - alpha_from) * t;
        items.push_back(d);
    }
}

}  // namespace

engine::DrawList icon_picture() {
    engine::DrawList f;
    f.camera_height = 10.0f;
    // The order of the items is the order of painting, so a shape must be added after whatever it
    // is to cover.
    auto& items = f.items;

    DrawItem sky = shape_item(ShapeKind::RoundedRect, {0.0f, 0.0f}, {9.6f, 9.6f}, hex(0x3A2F8F));
    sky.corner_radius = 2.1f;
    sky.has_gradient = true;
    sky.gradient_bottom = hex(0x141A45);
    sky.outline = hex(0x7B6CF6);
    sky.outline_width = 0.28f;
    items.push_back(sky);

    // The wall the shot banks off, down the right-hand side.
    DrawItem wall = shape_item(ShapeKind::RoundedRect, {3.45f, -0.2f}, {0.55f, 6.6f}, hex(0x8A7CFF));
    wall.corner_radius = 0.27f;
    items.push_back(wall);

    DrawItem goal = shape_item(ShapeKind::Capsule, {-1.55f, 2.75f}, {4.2f, 1.45f}, hex(0x2EE6C5));
    goal.has_gradient = true;
    goal.gradient_bottom = hex(0x12B096);
    goal.outline = hex(0xFFFFFF);
    goal.outline_width = 0.22f;
    items.push_back(goal);
    DrawItem goal_star = shape_item(ShapeKind::Polygon, {-1.55f, 2.72f}, {}, hex(0xC8FFF3));
    goal_star.points = star(0.62f, 0.26f);
    items.push_back(goal_star);

    DrawItem pad = shape_item(ShapeKind::RoundedRect, {-1.3f, -3.55f}, {2.3f, 0.6f}, hex(0x6C5CE7));
    pad.corner_radius = 0.3f;
    pad.outline = hex(0xA99CFF);
    pad.outline_width = 0.12f;
    items.push_back(pad);

    const Vec2 launch{-1.3f, -3.55f}, bank{2.7f, -0.45f}, ball_at{0.7f, 1.2f};
    // The first leg puts a dot on the bank point itself, and the second starts after it, so that
    // dot is not doubled. The second also stops short of the ball's centre, and its alphas of 0.8
    // and 0.85 carry on from the 0.7 reached at the bank.
    trail(items, launch, bank, 4, true, 0.3f, 0.7f);
    trail(items, bank, ball_at, 2, false, 0.75f, 0.9f);

    DrawItem ball = shape_item(ShapeKind::Circle, ball_at, {1.7f, 1.7f}, hex(0xFFFFFF));
    ball.has_gradient = true;
    ball.gradient_bottom = hex(0xD9D4FF);
    ball.outline = hex(0xFFC93C);
    ball.outline_width = 0.24f;
    items.push_back(ball);
    items.push_back(shape_item(ShapeKind::Circle, ball_at + Vec2{-0.28f, 0.3f}, {0.45f, 0.45f}, hex(0xFFFFFF, 0.85f)));
    return f;
}

// `error` may be null, in which case only the result tells of the failure.
bool draw_icon(int size, FramePixels& out, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        return false;
    };
    if (size < 1 || size > 1024) {
        if (error) *error = "an icon is 1 to 1024 pixels square";
        return false;
    }
    // Drawn larger, then averaged down: the renderer has no smoothing of its own.
    const int factor = size <= 256 ? 4 : 2;
    // Sizes up to 256 are drawn four times larger and bigger ones twice, so the canvas is at most
    // 2048 pixels a side: 256 gives 1024, 257 gives 514.
    const int big = size * factor;
    // RGBA32 means the bytes R, G, B, A in memory on any byte order, which the averaging below
    // relies on when it takes p[3] as alpha.
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, big, big, 32, SDL_PIXELFORMAT_RGBA32);
    if (!canvas) return fail("making the icon's canvas");
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(canvas);
    if (!renderer) {
        SDL_FreeSurface(canvas);
        return fail("making the icon's renderer");
    }
    // Cleared to fully transparent, so whatever no shape covers keeps an alpha of 0.
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
    SDL_RenderClear(renderer);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);

    const engine::DrawList picture = icon_picture();
    const WorldView view = WorldView::make(PixelRect{0, 0, big, big}, picture);
    std::vector<Vertex> vertices;
    for (const DrawItem& item : picture.items) tessellate(item, view, vertices);
    // The cast needs Vertex to have the same layout as SDL_Vertex. With no index array, each three
    // vertices in a row form a triangle.
    const int drawn = SDL_RenderGeometry(renderer, nullptr, reinterpret_cast<const SDL_Vertex*>(vertices.data()),
                                         static_cast<int>(vertices.size()), nullptr, 0);
    // SDL may queue drawing commands; they have to reach the canvas before its pixels are read.
    // The canvas is a surface of its own and outlives the renderer.
    SDL_RenderFlush(renderer);
    SDL_DestroyRenderer(renderer);
    if (drawn != 0) {
        SDL_FreeSurface(canvas);
        return fail("drawing the icon");
    }

    // Averaged with the colours weighted by their cover, so the transparent
    // corners do not darken the edge.
    out.width = size;
    out.height = size;
    out.rgba.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
    const auto* src = static_cast<const std::uint8_t*>(canvas->pixels);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < factor; ++sy) {
                // Rows are stepped by the pitch, since a surface's rows may be longer than their
                // pixels.
                const std::uint8_t* row = src + static_cast<std::size_t>(y * factor + sy) * canvas->pitch;
                for (int sx = 0; sx < factor; ++sx) {
                    const std::uint8_t* p = row + static_cast<std::size_t>(x * factor + sx) * 4;
                    const double a = p[3];
                    for (int c = 0; c < 3; ++c) sum[c] += p[c] * a;
                    sum[3] += a;
                }
            }
            std::uint8_t* d = out.rgba.data() + (static_cast<std::size_t>(y) * size + x) * 4;
            // Without any cover there is no colour to average: the pixel stays zero, and a
            // division by zero is avoided.
            if (sum[3] > 0) {
                for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::lround(sum[c] / sum[3]));
            }
            // Alpha is averaged over all samples, covered or not. With a factor of 4 and 8 of 16
            // samples opaque white, the colour stays 255 while alpha is 8 * 255 / 16 = 127.5,
            // rounded to 128.
            d[3] = static_cast<std::uint8_t>(std::lround(sum[3] / (factor * factor)));
        }
    }
    SDL_FreeSurface(canvas);
    return true;
}

}  // namespace bankshot::sdl
