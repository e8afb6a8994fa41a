// Triangles filled as rows of pixels must come out byte for byte as SDL's
// software renderer fills them: loose triangles against the renderer on a
// surface of their own, and every scene of the game, at its start and while
// it plays, against the same frame drawn with the renderer's triangles.
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "backend/sdl/picture.hpp"
#include "backend/sdl/sdl_backend.hpp"
#include "backend/sdl/triangle_raster.hpp"
#include "engine/engine.hpp"
#include "platform/registry.hpp"

namespace bankshot::sdl {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 160, kH = 120;

// The renderer's picture and the rows' picture of the same triangles, on a
// grey ground, in the 32-bit format of an X window.
struct Pair {
    SDL_Surface* sdl = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Surface* own = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGB888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(sdl);
    ~Pair() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(sdl);
        SDL_FreeSurface(own);
    }

    // False when the rows were refused (and then the renderer alone drew).
    bool draw(const std::vector<Vertex>& v, const PixelRect& clip) {
        SDL_FillRect(sdl, nullptr, SDL_MapRGB(sdl->format, 90, 90, 90));
        SDL_FillRect(own, nullptr, SDL_MapRGB(own->format, 90, 90, 90));
        const SDL_Rect c{clip.x, clip.y, clip.w, clip.h};
        SDL_RenderSetClipRect(renderer, &c);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(renderer, nullptr, reinterpret_cast<const SDL_Vertex*>(v.data()), int(v.size()), nullptr, 0);
        SDL_RenderFlush(renderer);
        std::vector<ColourSpan> spans;
        if (!opaque_triangle_spans(v.data(), v.size(), 0.0f, 0.0f, clip, spans)) return false;
        write_spans(spans, PixelLanes{2, 1, 0, -1}, static_cast<std::uint8_t*>(own->pixels), own->pitch);
        return true;
    }

    // Pixels that differ, the byte that says nothing (X) left out.
    int differences() const {
        int n = 0;
        for (int y = 0; y < kH; ++y) {
            const auto* a = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(sdl->pixels) + y * sdl->pitch);
            const auto* b = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(own->pixels) + y * own->pitch);
            for (int x = 0; x < kW; ++x) n += (a[x] & 0xFFFFFF) != (b[x] & 0xFFFFFF);
        }
        return n;
    }
};

Vertex vertex(float x, float y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    Vertex v;
    v.x = x;
    v.y = y;
    v.r = r;
    v.g = g;
    v.b = b;
    v.a = a;
    return v;
}

TEST(TriangleRows, LooseTrianglesMatchTheRendererByteForByte) {
    ASSERT_EQ(SDL_Init(0), 0);
    Pair p;
    ASSERT_TRUE(p.sdl && p.own && p.renderer) << SDL_GetError();
    std::mt19937 random(26);
    std::uniform_real_distribution<float> x(-40.0f, kW + 40.0f), y(-40.0f, kH + 40.0f);
    std::uniform_int_distribution<int> byte(0, 255), coin(0, 3);
    const PixelRect whole{0, 0, kW, kH}, inside{17, 11, 90, 70};
    for (int round = 0; round < 400; ++round) {
        // Fans and strips that share edges, as the shapes are cut; either
        // winding, flat and gradient colours, off the surface's edges too.
        std::vector<Vertex> v;
        const int triangles = 1 + round % 7;
        const Vertex mid = vertex(x(random), y(random), std::uint8_t(byte(random)), std::uint8_t(byte(random)),
                                  std::uint8_t(byte(random)));
        Vertex last = vertex(x(random), y(random), std::uint8_t(byte(random)), 40, 200);
        for (int t = 0; t < triangles; ++t) {
            Vertex next = coin(random) == 0 ? last
                                            : vertex(x(random), y(random), std::uint8_t(byte(random)),
                                                     std::uint8_t(byte(random)), std::uint8_t(byte(random)));
            if (round % 5 == 0) next.r = last.r = mid.r, next.g = last.g = mid.g, next.b = last.b = mid.b;
            v.insert(v.end(), {mid, last, next});
            last = next;
        }
        const PixelRect& clip = round % 3 == 0 ? inside : whole;
        ASSERT_TRUE(p.draw(v, clip)) << "round " << round;
        ASSERT_EQ(p.differences(), 0) << "round " << round;
    }
}

TEST(TriangleRows, WhatTheRendererDrawsAnotherWayIsRefused) {
    ASSERT_EQ(SDL_Init(0), 0);
    Pair p;
    // Two halves of an upright rectangle of one colour: the renderer fills
    // a rectangle there.
    const Vertex a = vertex(10, 10, 200, 30, 30), b = vertex(60, 10, 200, 30, 30), c = vertex(60, 50, 200, 30, 30),
                 d = vertex(10, 50, 200, 30, 30);
    EXPECT_FALSE(p.draw({a, b, c, a, c, d}, {0, 0, kW, kH}));
    // A translucent vertex blends through a blitter.
    EXPECT_FALSE(p.draw({a, b, vertex(30, 70, 10, 10, 10, 128)}, {0, 0, kW, kH}));
    // Far out, where the renderer's sums overflow.
    EXPECT_FALSE(p.draw({a, b, vertex(30, 1e6f, 10, 10, 10)}, {0, 0, kW, kH}));
    // A lone triangle of the same corners is plain.
    EXPECT_TRUE(p.draw({a, b, c}, {0, 0, kW, kH}));
    EXPECT_EQ(p.differences(), 0);
}

// Every scene of the game at both of the phone's sizes: its first frames,
// and then a ball launched and flying, drawn with the game's rows and with
// the renderer's triangles, and as the window shows it after drawing only
// what changed.
class EveryScene : public ::testing::TestWithParam<int> {};

TEST_P(EveryScene, TriangleRowsDrawEveryFrameAsTheRendererDoes) {
    const int height = GetParam(), width = height * 9 / 16;
    reset_class_fields();
    const fs::path data = fs::temp_directory_path() / ("bankshot_triangles_" + std::to_string(::getpid()));
    fs::create_directories(data);
    WindowOptions w;
    w.width = width;
    w.height = height;
    w.offscreen = true;
    w.glyph_file = BANKSHOT_GLYPH_FILE;
    SdlBackend backend(w);
    ASSERT_TRUE(backend.ok()) << backend.error();
    engine::EngineOptions o;
    o.content_dir = BANKSHOT_CONTENT_DIR;
    o.data_dir = data;
    o.screen_width = backend.game_width();
    o.screen_height = backend.game_height();
    auto engine = std::make_unique<engine::Engine>(o, backend);
    std::vector<engine::ContentError> errors;
    ASSERT_TRUE(engine->scenes().load_content(errors));

    auto same = [&](const std::string& when) {
        FramePixels own, sdl, shown;
        std::string error;
        ASSERT_TRUE(backend.read_shown(shown, &error)) << error;
        ASSERT_TRUE(backend.read_frame(own, &error)) << error;
        backend.set_sdl_triangles(true);
        ASSERT_TRUE(backend.read_frame(sdl, &error)) << error;
        backend.set_sdl_triangles(false);
        ASSERT_EQ(own.rgba.size(), sdl.rgba.size());
        EXPECT_TRUE(own.rgba == sdl.rgba) << when << ": rows and the renderer's triangles differ";
        EXPECT_TRUE(shown.rgba == sdl.rgba) << when << ": the window shows other pixels than a whole redraw";
    };
    int layered = 0;
    for (int scene = 0; scene <= 55; ++scene) {
        if (!engine->scenes().load(scene)) continue;  // an unused build index
        for (int i = 0; i < 20; ++i) engine->frame(1.0 / 60.0);
        same("scene " + std::to_string(scene) + " at its start");
        const float gw = float(backend.game_width()), gh = float(backend.game_height());
        engine->drag({gw * 0.5f, gh * 0.6f}, {0.0f, -gh * 0.3f}, 1, 1.0 / 60.0);
        for (int i = 0; i < 30; ++i) engine->frame(1.0 / 60.0);
        same("scene " + std::to_string(scene) + " in play");
        layered += backend.layered_items();
    }
    EXPECT_GT(layered, 0);
    engine.reset();
    std::error_code ec;
    fs::remove_all(data, ec);
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, EveryScene, ::testing::Values(960, 1920));

}  // namespace
}  // namespace bankshot::sdl
