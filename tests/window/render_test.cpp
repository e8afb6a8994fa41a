// The window backend on SDL's offscreen driver: fixture scenes drawn through
// the engine and checked pixel by pixel, and input fed as SDL events.
#include <SDL.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/driver.hpp"
#include "backend/sdl/gamepad.hpp"
#include "backend/sdl/picture.hpp"
#include "backend/sdl/sdl_backend.hpp"
#include "engine/engine.hpp"
#include "engine/file_io.hpp"
#include "engine/sim_ads.hpp"
#include "platform/ads.hpp"
#include "platform/registry.hpp"
#include "platform/ui.hpp"

namespace bankshot::sdl {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

Rgb pixel(const FramePixels& f, int x, int y) {
    const std::size_t i = (std::size_t(y) * std::size_t(f.width) + std::size_t(x)) * 4;
    return {f.rgba[i], f.rgba[i + 1], f.rgba[i + 2]};
}

::testing::AssertionResult near(const FramePixels& f, int x, int y, Rgb want, int tolerance = 3) {
    const Rgb got = pixel(f, x, y);
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g << ","
                                         << got.b << ", expected " << want.r << "," << want.g << "," << want.b;
}

// A window, an engine on the window's fixture content, and a data dir.
class Window : public ::testing::Test {
protected:
    void open(int width = 540, int height = 960, engine::AdSettings ads = {}, const char* content = "window") {
        reset_class_fields();
        data_dir_ = fs::temp_directory_path() / ("bankshot_window_" + std::to_string(::getpid()) + "_" +
                                                  std::to_string(++serial_));
        fs::create_directories(data_dir_);
        WindowOptions w;
        w.width = width;
        w.height = height;
        w.offscreen = true;
        w.glyph_file = BANKSHOT_GLYPH_FILE;
        backend_ = std::make_unique<SdlBackend>(w);
        ASSERT_TRUE(backend_->ok()) << backend_->error();
        engine::EngineOptions o;
        o.content_dir = fs::path(BANKSHOT_TEST_DATA_DIR) / content;
        o.data_dir = data_dir_;
        o.ads = ads;
        o.screen_width = backend_->game_width();
        o.screen_height = backend_->game_height();
        engine_ = std::make_unique<engine::Engine>(o, *backend_);
        std::vector<engine::ContentError> errors;
        ASSERT_TRUE(engine_->scenes().load_content(errors)) << (errors.empty() ? "" : errors.front().to_string());
    }

    void TearDown() override {
        engine_.reset();
        backend_.reset();
        std::error_code ec;
        if (!data_dir_.empty()) fs::remove_all(data_dir_, ec);
    }

    void load(int scene) {
        std::string error;
        ASSERT_TRUE(engine_->scenes().load(scene, &error)) << error;
    }

    // Hands queued SDL events to the engine, then runs frames.
    void step(int frames = 1, double dt = 1.0 / 60.0) {
        ASSERT_TRUE(backend_->poll(*engine_));
        for (int i = 0; i < frames; ++i) engine_->frame(dt);
    }

    FramePixels frame() {
        FramePixels f;
        std::string error;
        EXPECT_TRUE(backend_->read_frame(f, &error)) << error;
        return f;
    }

    static void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    // A press and release with a frame between them, as a hand would do it.
    void click(int x, int y) {
        mouse(SDL_MOUSEBUTTONDOWN, x, y);
        step();
        mouse(SDL_MOUSEBUTTONUP, x, y);
        step();
    }

    static void finger(Uint32 type, SDL_FingerID id, float nx, float ny) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = nx;
        e.tfinger.y = ny;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    static void key(SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = k;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    std::unique_ptr<SdlBackend> backend_;
    std::unique_ptr<engine::Engine> engine_;
    fs::path data_dir_;
    static inline int serial_ = 0;
};

// The shapes scene, in a 540 x 960 game area: 96 pixels per unit, the
// world's origin at pixel (270, 480).
TEST_F(Window, ShapesSceneIsDrawnWhereAndHowTheSceneSays) {
    open();
    load(0);
    step();
    const FramePixels f = frame();
    ASSERT_EQ(f.width, 540);
    ASSERT_EQ(f.height, 960);

    struct Probe {
        const char* what;
        int x, y;
        Rgb want;
    };
    // The background runs from #102030 at the top to #305070 at the bottom.
    const Rgb top{0x10, 0x20, 0x30}, bottom{0x30, 0x50, 0x70};
    const Probe probes[] = {
        {"background at the top corner", 0, 0, top},
        {"background at the bottom corner", 539, 959, bottom},
        {"rect centre", 126, 192, {255, 0, 0}},
        {"rect outline just inside its left edge", 82, 192, {0, 0, 0}},
        {"beside the rect", 74, 192, {22, 42, 61}},
        {"a lower order is drawn below", 97, 192, {255, 0, 0}},
        {"a higher order is drawn above", 155, 192, {255, 255, 255}},
        {"circle centre", 414, 192, {0, 255, 0}},
        {"corner of the circle's box", 466, 139, {21, 39, 57}},
        {"turned square centre", 270, 432, {0, 0, 255}},
        {"a diamond reaches further along the axes", 328, 432, {0, 0, 255}},
        {"and not into the square's corners", 313, 389, {29, 51, 74}},
        {"half-transparent white over the background", 270, 672, {147, 161, 174}},
        // The rounded rect at (0, -3.6), 1 unit high: rows 778 to 873.
        {"gradient's top colour", 270, 780, {255, 247, 8}},
        {"gradient's bottom colour", 270, 871, {255, 6, 249}},
    };
    for (const Probe& p : probes) EXPECT_TRUE(near(f, p.x, p.y, p.want, 3)) << p.what;
}

// A script played in the window: a resize while it runs is followed between
// its frames, not once it has ended, and the player's presses meanwhile are
// not taken (the script plays).
TEST_F(Window, AScriptInTheWindowFollowsAResizeWhileItRuns) {
    open();
    load(0);
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 64 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    engine::StringOut out;
    app::ScriptDriver driver(*engine_, out);
    driver.set_before_frame([&] { backend_->follow_window(*engine_); });
    ASSERT_TRUE(driver.execute("frames 2"));
    ASSERT_EQ(engine_->screen_width(), 540);
    SDL_SetWindowSize(window, 1080, 1920);
    mouse(SDL_MOUSEBUTTONDOWN, 270, 480);
    ASSERT_TRUE(driver.execute("frames 2"));
    EXPECT_EQ(engine_->screen_width(), 1080);
    EXPECT_EQ(engine_->screen_height(), 1920);
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONDOWN), 0)
        << "the press was taken off the queue";
    const FramePixels f = frame();
    EXPECT_EQ(f.width, 1080) << "the picture is drawn at the new size";
}

TEST_F(Window, LabelTextIsDrawnCentredInItsLineBox) {
    open();
    load(0);
    step();
    const FramePixels f = frame();
    // "BANKSHOT", 0.6 units (58 pixels) high, centred at (270, 77).
    int left = 0, right = 0, outside = 0;
    for (int y = 20; y < 135; ++y) {
        for (int x = 0; x < 540; ++x) {
            const Rgb p = pixel(f, x, y);
            if (p.r < 200 || p.g < 200 || p.b < 200) continue;
            if (y < 48 || y > 106) ++outside;
            else (x < 270 ? left : right) += 1;
        }
    }
    EXPECT_GT(left, 300);
    EXPECT_GT(right, 300);
    EXPECT_NEAR(double(left) / double(right), 1.0, 0.25);
    EXPECT_EQ(outside, 0);
}

TEST_F(Window, WideWindowLetterboxesTheSamePictureAndAimsInsideIt) {
    open();
    load(0);
    step();
    const FramePixels narrow = frame();
    TearDown();

    open(800, 960);
    EXPECT_EQ(backend_->game_width(), 540);
    EXPECT_EQ(backend_->game_height(), 960);
    load(0);
    step();
    EXPECT_EQ(engine_->screen_width(), 540);
    const FramePixels wide = frame();
    ASSERT_EQ(wide.width, 540);
    EXPECT_TRUE(wide.rgba == narrow.rgba);

    // The start screen's quit button sits at (-1.8, -4): game pixel (97, 864),
    // window pixel (227, 864) with the 130-pixel bar on the left.
    load(1);
    step();
    ASSERT_FALSE(engine_->objects().find("ExitPanel"));
    click(130 + 97 + 200, 864);  // beside it: nothing
    EXPECT_FALSE(engine_->objects().find("ExitPanel"));
    click(130 + 97, 864);
    EXPECT_TRUE(engine_->objects().find("ExitPanel"));
}

SDL_Window* the_window() {
    for (Uint32 id = 1; id < 10000; ++id) {
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    }
    return nullptr;
}

TEST_F(Window, ResizedWindowKeepsTheGameLetterboxedAndTheEngineInStep) {
    open();
    load(0);
    step();
    SDL_Window* w = the_window();
    ASSERT_NE(w, nullptr);

    SDL_SetWindowSize(w, 1080, 1920);
    step();
    EXPECT_EQ(backend_->game_width(), 1080);
    EXPECT_EQ(engine_->screen_width(), 1080);
    EXPECT_EQ(engine_->screen_height(), 1920);
    FramePixels big = frame();
    ASSERT_EQ(big.width, 1080);
    EXPECT_TRUE(near(big, 2 * 126, 2 * 192, {255, 0, 0}));  // the rect, twice as far from the corner
    EXPECT_TRUE(near(big, 2 * 414, 2 * 192, {0, 255, 0}));

    SDL_SetWindowSize(w, 700, 960);
    step();
    EXPECT_EQ(backend_->game_width(), 540);
    EXPECT_EQ(engine_->screen_width(), 540);
    EXPECT_TRUE(near(frame(), 126, 192, {255, 0, 0}));
}

TEST_F(Window, FirstFingerPressesLikeTheMouseAndOthersAreIgnored) {
    open(800, 960);
    load(1);
    step();
    // The quit button at window pixel (227, 864) of 800 x 960, as a fraction;
    // (0.5, 0.3) is an empty spot of the game.
    const float qx = 227.0f / 800.0f, qy = 864.0f / 960.0f;
    finger(SDL_FINGERDOWN, 7, qx, qy);
    step();
    finger(SDL_FINGERDOWN, 8, 0.5f, 0.3f);
    step();
    finger(SDL_FINGERMOTION, 8, 0.6f, 0.3f);
    finger(SDL_FINGERUP, 8, 0.6f, 0.3f);
    step();
    EXPECT_FALSE(engine_->objects().find("ExitPanel"));
    finger(SDL_FINGERUP, 7, qx, qy);
    step();
    EXPECT_TRUE(engine_->objects().find("ExitPanel"));
}

TEST_F(Window, EscapeActsAsTheScreensBackButton) {
    open();
    load(1);
    step();
    ASSERT_FALSE(engine_->objects().find("ExitPanel"));
    key(SDLK_ESCAPE);
    step();
    EXPECT_TRUE(engine_->objects().find("ExitPanel"));
}

TEST_F(Window, EscapePausesALevelAndThenResumesIt) {
    open(540, 960, {}, "play");
    load(9);
    step();
    ASSERT_FALSE(engine_->objects().find("PausePanel"));
    key(SDLK_ESCAPE);
    step();
    EXPECT_TRUE(engine_->objects().find("PausePanel"));
    EXPECT_EQ(engine_->scenes().current().time_scale, 0.0f);
    key(SDLK_ESCAPE);
    step();
    EXPECT_FALSE(engine_->objects().find("PausePanel"));
    EXPECT_EQ(engine_->scenes().current().time_scale, 1.0f);
}

TEST_F(Window, GameQuittingEndsTheRunLoop) {
    open();
    load(1);
    step();
    // The start screen's exit button at (0, -3): pixel (270, 768).
    mouse(SDL_MOUSEBUTTONDOWN, 270, 768);
    mouse(SDL_MOUSEBUTTONUP, 270, 768);
    std::atomic<bool> returned{false};
    std::thread guard([&] {
        // Closes the window should the game never quit, so the test ends.
        for (int i = 0; i < 100 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!returned) {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(backend_->run(*engine_), 0);
    returned = true;
    guard.join();
    EXPECT_TRUE(engine_->quit_requested());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// A still picture lets the window sleep between slow frames, but the game's
// clock must keep up with real time all the same, or every wait would end late.
TEST_F(Window, AStillWindowSleepsBetweenFramesYetKeepsGameTime) {
    open();
    load(0);  // shapes and a title, nothing that moves
    step();
    const long long first = engine_->frame_number();
    const double game_start = engine_->world().time().time();
    std::atomic<bool> returned{false};
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        for (int i = 0; i < 100 && !returned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(backend_->run(*engine_), 0);
    const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    returned = true;
    stopper.join();
    const long long frames = engine_->frame_number() - first;
    // Half a second at 60 frames a second, then about six a second.
    EXPECT_LT(frames, 30 + 40) << "over " << real << " s";
    EXPECT_GT(engine_->world().time().time() - game_start, 0.85 * real - 0.2);
}

TEST_F(Window, NoHapticDeviceMeansNoVibration) {
    open();
    EXPECT_FALSE(backend_->vibrate());  // the engine then shakes the screen instead
    // With no pad on the machine nothing can rumble: SDL's haptic part,
    // which loads the device library, is not even started.
    if (!gamepad_listed("/sys/class/input")) {
        EXPECT_EQ(SDL_WasInit(SDL_INIT_HAPTIC), 0u);
    }
}

TEST_F(Window, UnchangedFramesAreNotDrawnAgain) {
    open();
    load(0);
    step(3);
    const long long drawn = backend_->frames_drawn();
    EXPECT_GE(drawn, 1);
    step(10);
    EXPECT_EQ(backend_->frames_drawn(), drawn);

    engine_->objects().find("Title").label().set_text("CHANGED");
    step();
    EXPECT_EQ(backend_->frames_drawn(), drawn + 1);
    step(5);
    EXPECT_EQ(backend_->frames_drawn(), drawn + 1);
}

TEST_F(Window, AChangedFrameLeavesTheWindowAsAWholeRedrawWould) {
    open();
    load(0);
    step();
    engine::DrawList base;
    engine_->build_draw_list(base);
    ASSERT_GE(base.items.size(), 3u);
    std::size_t text = 0;
    while (text < base.items.size() && base.items[text].kind != engine::DrawItem::Kind::Text) ++text;
    ASSERT_LT(text, base.items.size()) << "the scene shows a text";
    base.ad.banner_visible = true;  // the banner strip lies over the game and must be redrawn where it is cut
    // A small shape among the others: the changes to it are small enough to be drawn alone.
    std::size_t small = 0;
    while (small < base.items.size() && base.items[small].kind != engine::DrawItem::Kind::Shape) ++small;
    ASSERT_LT(small, base.items.size());
    engine::DrawItem dot = base.items[small];
    dot.shape = engine::ShapeKind::RoundedRect;
    dot.size = {0.6f, 0.3f};
    dot.corner_radius = 0.1f;
    dot.center = {-1.0f, 1.0f};
    base.items.insert(base.items.begin() + 1, dot);
    // And a large hollow shape (drawn as triangles) under a part of which it
    // moves, with a gradient.
    engine::DrawItem ell = dot;
    ell.shape = engine::ShapeKind::Polygon;
    ell.points = {{-2.0f, -1.5f}, {2.0f, -1.5f}, {2.0f, -0.5f}, {-1.0f, -0.5f}, {-1.0f, 2.0f}, {-2.0f, 2.0f}};
    ell.center = {0.0f, 0.5f};
    ell.has_gradient = true;
    ell.gradient_bottom = {0.1f, 0.9f, 0.3f, 0.8f};
    base.items.insert(base.items.begin(), ell);

    struct Case {
        const char* what;
        std::function<void(engine::DrawList&)> change;
        std::function<void(engine::DrawList&)> then = {};  // a further frame, on top of the change
    };
    const Case cases[] = {
        {"an item moves", [](engine::DrawList& l) { l.items[2].center = l.items[2].center + Vec2{0.7f, -0.4f}; }},
        {"an item goes", [](engine::DrawList& l) { l.items.erase(l.items.begin() + 2); }},
        {"an item comes, over the others",
         [](engine::DrawList& l) {
             engine::DrawItem copy = l.items[2];
             copy.center = {0.5f, -4.6f};  // down in the banner strip
             copy.rotation = 30.0f;
             l.items.push_back(copy);
         }},
        {"an item comes under a settled one",
         [](engine::DrawList& l) {
             engine::DrawItem copy = l.items[2];
             copy.center = {0.0f, 0.0f};  // under the hollow shape
             copy.size = {1.5f, 1.5f};
             l.items.insert(l.items.begin(), copy);
         }},
        {"a settled item changes colour", [](engine::DrawList& l) { l.items[0].fill = {0.9f, 0.2f, 0.7f, 1.0f}; }},
        {"a text changes", [text](engine::DrawList& l) { l.items[text + (text >= 1 ? 2 : 1)].text += "!"; }},
        {"the screen shakes while an item moves", [](engine::DrawList& l) { l.shake = true; },
         [](engine::DrawList& l) { l.items[2].center = l.items[2].center + Vec2{0.0f, -0.3f}; }},
        {"an item turns and fades", [](engine::DrawList& l) {
             l.items[2].rotation += 45.0f;
             l.items[2].alpha = 0.5f;
         }},
    };
    engine::DrawList wiggle = base;
    wiggle.items[2].center = wiggle.items[2].center + Vec2{0.05f, 0.0f};
    SDL_Window* window = the_window();
    ASSERT_NE(window, nullptr);
    // The unchanged items are drawn once into a layer of the window's size,
    // which a change of size draws anew (with bars beside the game at 700 wide).
    for (const auto& [w, h] : {std::pair{540, 960}, std::pair{700, 960}, std::pair{1080, 1920}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        SDL_SetWindowSize(window, w, h);
        ASSERT_TRUE(backend_->poll(*engine_));
        // Only the small shape moves for a while, so the rest settles.
        for (int i = 0; i < 40; ++i) backend_->present(i % 2 ? wiggle : base);
        EXPECT_GE(backend_->layered_items(), 2);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            engine::DrawList changed = base;
            c.change(changed);
            engine::DrawList further = changed;
            if (c.then) c.then(further);
            for (const engine::DrawList* list : {&base, &changed, &further, &base}) {
                backend_->present(*list);
                FramePixels shown, whole;
                std::string error;
                ASSERT_TRUE(backend_->read_shown(shown, &error)) << error;
                ASSERT_TRUE(backend_->read_frame(whole, &error)) << error;
                ASSERT_EQ(shown.rgba.size(), whole.rgba.size());
                std::size_t differ = 0;
                for (std::size_t i = 0; i < whole.rgba.size(); ++i) differ += shown.rgba[i] != whole.rgba[i];
                EXPECT_EQ(differ, 0u);
                // Read back after the redraw of read_frame, the window is whole
                // again: the next present starts from it.
            }
        }
    }
}

std::string text_of(const std::vector<PixelRect>& rects) {
    std::string s;
    for (const PixelRect& r : rects)
        s += "{" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + ", " +
             std::to_string(r.h) + "} ";
    return s;
}

// Changes side by side, overlapping, one pixel apart and cut by the edges of
// the game area: the parts redrawn are pinned to the pixel (an item's box is
// its pixels and 3 more on each side) and the window then holds, byte for
// byte, what drawing the frame whole gives.
TEST_F(Window, ChangedPartsAreExactAndLeaveTheWindowAsAWholeRedrawWould) {
    open();
    load(0);
    step();
    engine::DrawList base;
    engine_->build_draw_list(base);
    base.items.clear();
    base.background_top = {0.9f, 0.8f, 0.3f, 1.0f};
    base.background_bottom = {0.1f, 0.3f, 0.6f, 1.0f};
    // 96 pixels a unit, the world's origin at (270, 480) of the game area.
    auto rect = [](Vec2 at, Vec2 size, Color fill) { return shape_item(engine::ShapeKind::Rect, at, size, fill); };
    const Color red{0.9f, 0.1f, 0.1f, 1.0f}, blue{0.1f, 0.1f, 0.9f, 1.0f}, pink{0.9f, 0.4f, 0.7f, 1.0f};
    base.items.push_back(rect({0, 0}, {4, 3}, {0.2f, 0.7f, 0.2f, 1.0f}));  // pixels 78..462 x 336..624
    base.items.push_back(rect({-1, 2}, {0.5f, 0.5f}, red));                // A: 150..198 x 264..312
    base.items.push_back(rect({1, 2}, {0.5f, 0.5f}, blue));                // B: 342..390 x 264..312
    base.items.push_back(rect({2.5f, -4.5f}, {0.25f, 0.25f}, pink));       // keeps moving while the rest settles
    engine::DrawList wiggle = base;
    wiggle.items[3].center.x -= 0.1f;

    const auto add = [&](Vec2 at) {
        return [=](engine::DrawList& l) { l.items.push_back(rect(at, {0.5f, 0.5f}, pink)); };
    };
    struct Case {
        const char* what;
        std::function<void(engine::DrawList&)> change;
        std::vector<PixelRect> parts;  // in the 540 x 960 window
    };
    const Case cases[] = {
        {"an item moves by a quarter of its size", [](auto& l) { l.items[1].center.x += 0.25f; },
         {{147, 261, 78, 54}}},
        {"two items move far apart",
         [](auto& l) {
             l.items[1].center.x += 0.25f;
             l.items[2].center.y = -3.5f;
         },
         {{147, 261, 78, 54}, {339, 789, 54, 54}, {339, 261, 54, 54}}},
        {"an item changes under one that comes over it",
         [&](auto& l) {
             l.items[1].fill = blue;
             add({-0.75f, 2.25f})(l);
         },
         {{147, 237, 78, 78}}},
        {"an item comes touching another that changes",
         [&](auto& l) {
             l.items[1].fill = blue;
             add({-0.5f, 2.0f})(l);  // 198..246: its first column is the one after A's last
         },
         {{147, 261, 102, 54}}},
        {"two items come with boxes edge to edge", [&](auto& l) {
             add({-1.0f, -3.0f})(l);     // box 147..201
             add({-0.4375f, -3.0f})(l);  // box 201..255
         },
         {{147, 741, 108, 54}}},
        // Joined, the two boxes would cost more than the two apart: the 6 x 6
        // pixels they share are drawn twice, the same both times.
        {"two items come with boxes overlapping at a corner",
         [&](auto& l) {
             add({-1.0f, -1.0f})(l);
             add({-0.5f, -1.5f})(l);
         },
         {{147, 549, 54, 54}, {195, 597, 54, 54}}},
        {"a settled item changes colour", [&](auto& l) { l.items[0].fill = pink; }, {{75, 333, 390, 294}}},
        {"an item comes across the left edge", add({-2.75f, 0.0f}), {{0, 453, 33, 54}}},
        {"an item comes across the top edge", add({0.0f, 4.875f}), {{243, 0, 54, 39}}},
        {"an item comes across the bottom right corner", add({2.75f, -4.875f}), {{507, 921, 33, 39}}},
        {"an item leaves across the left edge",
         [](auto& l) { l.items[1].center = {-2.75f, 0.0f}; },
         {{0, 453, 33, 54}, {147, 261, 54, 54}}},
    };
    SDL_Window* window = the_window();
    ASSERT_NE(window, nullptr);
    // With bars beside the game (700 wide) every part moves 80 pixels right.
    for (const int width : {540, 700}) {
        SCOPED_TRACE(std::to_string(width) + " wide");
        const int bar = (width - 540) / 2;
        SDL_SetWindowSize(window, width, 960);
        ASSERT_TRUE(backend_->poll(*engine_));
        for (int i = 0; i < 40; ++i) backend_->present(i % 2 ? wiggle : base);
        backend_->present(base);
        ASSERT_GE(backend_->layered_items(), 3) << "the settled items are drawn from the still layer";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            engine::DrawList changed = base;
            c.change(changed);
            std::vector<PixelRect> want = c.parts;
            for (PixelRect& r : want) r.x += bar;
            for (const engine::DrawList* list : {&changed, &base}) {
                backend_->present(*list);
                if (list == &changed) {
                    EXPECT_EQ(text_of(backend_->redrawn_parts()), text_of(want));
                }
                EXPECT_FALSE(backend_->redrawn_parts().empty()) << "drawn in parts";
                FramePixels shown, whole;
                std::string error;
                ASSERT_TRUE(backend_->read_shown(shown, &error)) << error;
                ASSERT_TRUE(backend_->read_frame(whole, &error)) << error;
                ASSERT_EQ(shown.rgba.size(), whole.rgba.size());
                std::size_t differ = 0, first = 0;
                for (std::size_t i = 0; i < whole.rgba.size(); ++i) {
                    if (shown.rgba[i] == whole.rgba[i]) continue;
                    if (differ++ == 0) first = i / 4;
                }
                EXPECT_EQ(differ, 0u) << "first at (" << first % 540 << ", " << first / 540 << ")";
            }
        }
    }
}

// The simulated primary network's shared rewarded video, loaded and shown.
struct Watch {
    int rewards = 0;
    int closes = 0;
};

void show_rewarded(engine::Engine& e, Watch& w, bool subscribe) {
    RewardedVideoAd& video = e.ads().primary().rewarded_video();
    if (subscribe) {
        video.rewarded.connect([&w](Reward) { ++w.rewards; });
        video.closed.connect([&w] { ++w.closes; });
    }
    video.load(AdRequest{}, "unit");
    for (int i = 0; i < 10 && !video.is_loaded(); ++i) e.frame(0.1);
    ASSERT_TRUE(video.is_loaded());
    video.show();
    ASSERT_TRUE(e.ads().showing());
}

// Centre of the overlay's close button, 82% down a 540 x 960 area, and a
// point on the button beside its label.
constexpr int kCloseX = 270, kCloseY = 787, kButtonX = 170;
const Rgb kCloseBlue{58, 123, 255};

TEST_F(Window, RewardedVideoPaysOnlyWhenClosedAfterItsCountdown) {
    engine::AdSettings quick;
    quick.load_delay = 0.05;
    open(540, 960, quick);
    load(1);
    step();
    Watch w;

    show_rewarded(*engine_, w, true);
    step(10, 0.1);  // one of five seconds
    EXPECT_FALSE(near(frame(), kButtonX, kCloseY, kCloseBlue, 20)) << "no close button before the end";
    click(kCloseX, kCloseY);
    EXPECT_TRUE(engine_->ads().showing()) << "pressing where the button will be does nothing yet";
    key(SDLK_ESCAPE);
    step(2);
    EXPECT_FALSE(engine_->ads().showing());
    EXPECT_EQ(w.closes, 1);
    EXPECT_EQ(w.rewards, 0) << "closed early, so no reward";

    show_rewarded(*engine_, w, false);
    step(52, 0.1);
    EXPECT_TRUE(near(frame(), kButtonX, kCloseY, kCloseBlue, 20));
    click(kCloseX, kCloseY);
    step(2);
    EXPECT_FALSE(engine_->ads().showing());
    EXPECT_EQ(w.rewards, 1);
    EXPECT_EQ(w.closes, 2);
}

// Esc on an interstitial does what its close button does: nothing while
// "You can close this ad in 3" counts down, close once the button shows.
TEST_F(Window, EscapeClosesAnInterstitialOnlyWhenItsCloseButtonShows) {
    engine::AdSettings quick;
    quick.load_delay = 0.05;
    open(540, 960, quick);
    load(1);
    step();
    auto ad = engine_->ads().primary().create_interstitial("unit");
    ad->load(AdRequest{});
    for (int i = 0; i < 10 && !ad->is_loaded(); ++i) engine_->frame(0.1);
    ASSERT_TRUE(ad->is_loaded());
    ad->show();
    ASSERT_TRUE(engine_->ads().showing());
    step(10, 0.1);  // one of three seconds
    click(kCloseX, kCloseY);
    EXPECT_TRUE(engine_->ads().showing()) << "no close button to press yet";
    key(SDLK_ESCAPE);
    step(2);
    EXPECT_TRUE(engine_->ads().showing()) << "Esc closes no more than the mouse can";
    EXPECT_FALSE(engine_->objects().find("ExitPanel")) << "nor does it reach the screen under the card";
    step(25, 0.1);
    ASSERT_TRUE(near(frame(), kButtonX, kCloseY, kCloseBlue, 20)) << "the close button shows";
    key(SDLK_ESCAPE);
    step(2);
    EXPECT_FALSE(engine_->ads().showing());
    EXPECT_FALSE(engine_->objects().find("ExitPanel")) << "the Esc that closed the card does not also ask to quit";
}

TEST_F(Window, AdCardCoversTheGameAndTakesItsInput) {
    engine::AdSettings quick;
    quick.load_delay = 0.05;
    open(540, 960, quick);
    load(1);
    step();
    Watch w;
    show_rewarded(*engine_, w, true);
    step();
    // The card hides the start screen's play button and keeps presses from the game.
    const FramePixels f = frame();
    EXPECT_FALSE(near(f, 270, 480, {0x30, 0xA0, 0x50}, 20));
    click(97, 864);  // where the quit button is
    EXPECT_FALSE(engine_->objects().find("ExitPanel"));
}

// Frames handed straight to the backend, as the engine would.
TEST_F(Window, BannerStripAndScreenShakeShowOnTheirFrames) {
    open();
    engine::DrawList list;
    list.background_top = list.background_bottom = {0, 0, 0, 1};
    engine::DrawItem box;
    box.shape = engine::ShapeKind::Rect;
    box.size = {1, 1};  // pixels 222..317 across, 432..527 down
    box.fill = {1, 0, 0, 1};
    list.items.push_back(box);
    backend_->present(list);
    FramePixels plain = frame();
    EXPECT_TRUE(near(plain, 223, 480, {255, 0, 0}));
    EXPECT_TRUE(near(plain, 270, 950, {0, 0, 0}));

    list.ad.banner_visible = true;
    backend_->present(list);
    EXPECT_TRUE(near(frame(), 270, 950, {242, 242, 242}));  // a strip along the bottom
    EXPECT_TRUE(near(frame(), 270, 480, {255, 0, 0}));

    list.ad.banner_visible = false;
    list.shake = true;
    std::vector<std::vector<std::uint8_t>> shaken;
    for (int i = 0; i < 4; ++i) {
        backend_->present(list);
        shaken.push_back(frame().rgba);
        EXPECT_TRUE(frame().rgba == shaken.back()) << "reading a frame twice gives the same picture";
        EXPECT_FALSE(shaken.back() == plain.rgba) << "every shaking frame is offset";
        if (i > 0) {
            EXPECT_EQ(shaken[i] == shaken[i - 1], i % 2 == 1) << "and moves every second frame, " << i;
        }
    }
    list.shake = false;
    backend_->present(list);
    EXPECT_TRUE(frame().rgba == plain.rgba);
}

// Tall shapes are rasterised and kept a band of rows at a time: every row
// of one must come out whole, drawn afresh and from the still layer alike.
TEST_F(Window, ATallShapeIsWholeInEveryRow) {
    open();
    engine::DrawList list;
    list.background_top = list.background_bottom = {0, 0, 0, 1};
    engine::DrawItem tall = shape_item(engine::ShapeKind::Rect, {0, 0}, {2, 9}, {1, 0, 0, 1});  // columns 174..365, rows 48..911
    tall.outline = {1, 1, 1, 1};
    tall.outline_width = 0.1f;  // about 10 pixels inside the edge
    list.items.push_back(tall);
    // A dot that moves, so that frames are drawn while the tall shape settles.
    list.items.push_back(shape_item(engine::ShapeKind::Circle, {2.4f, 4}, {0.2f, 0.2f}, {0, 0, 1, 1}));
    auto check = [](const FramePixels& f) {
        for (int y = 50; y < 910; ++y) {
            ASSERT_TRUE(near(f, 178, y, {255, 255, 255})) << "outline, row " << y;
            if (y >= 60 && y < 900) {
                ASSERT_TRUE(near(f, 270, y, {255, 0, 0})) << "fill, row " << y;
            }
        }
        for (int y : {30, 930}) EXPECT_TRUE(near(f, 270, y, {0, 0, 0})) << "row " << y;
    };
    backend_->present(list);
    check(frame());
    for (int i = 0; i < 40; ++i) {
        list.items[1].center.x = i % 2 ? 2.4f : 2.5f;
        backend_->present(list);
    }
    ASSERT_EQ(backend_->layered_items(), 1);
    list.shake = true;  // drawn whole from the layer, moved
    backend_->present(list);
    list.shake = false;
    backend_->present(list);
    FramePixels shown;
    std::string error;
    ASSERT_TRUE(backend_->read_shown(shown, &error)) << error;
    check(shown);
}

TEST_F(Window, ScreenshotIsAPngOfTheGameArea) {
    open(800, 960);
    load(0);
    step();
    const fs::path png = data_dir_ / "shot.png";
    std::string error;
    ASSERT_TRUE(backend_->save_png(png, &error)) << error;
    std::ifstream in(png, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), 33u);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, file.begin()));
    auto be32 = [&](std::size_t at) {
        return std::uint32_t(file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3]);
    };
    EXPECT_EQ(be32(16), 540u);
    EXPECT_EQ(be32(20), 960u);
    // Every chunk's CRC holds, and the rows inflate back to the frame's pixels.
    std::string idat;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = be32(at);
        ASSERT_LE(at + 12 + length, file.size());
        const std::string type(file.begin() + long(at) + 4, file.begin() + long(at) + 8);
        EXPECT_EQ(be32(at + 8 + length), crc32(0L, file.data() + at + 4, uInt(4 + length))) << type;
        if (type == "IDAT") idat.append(file.begin() + long(at) + 8, file.begin() + long(at) + 8 + long(length));
        at += 12 + length;
    }
    const FramePixels shown = frame();
    const std::size_t stride = std::size_t(shown.width) * 4;
    std::vector<unsigned char> rows((stride + 1) * std::size_t(shown.height));
    uLongf size = uLongf(rows.size());
    ASSERT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(idat.data()), uLong(idat.size())), Z_OK);
    ASSERT_EQ(size, rows.size());
    for (int y = 0; y < shown.height; ++y) {
        const unsigned char* row = rows.data() + std::size_t(y) * (stride + 1);
        ASSERT_EQ(row[0], 0) << "row " << y << " is stored unfiltered";
        ASSERT_TRUE(std::equal(row + 1, row + 1 + stride, shown.rgba.begin() + long(std::size_t(y) * stride))) << "row " << y;
    }

    EXPECT_FALSE(backend_->save_png(data_dir_ / "no_such_dir" / "shot.png", &error));
    EXPECT_FALSE(error.empty());
}

TEST(WindowBeforeAnyFrame, HasNothingToSave) {
    WindowOptions w;
    w.offscreen = true;
    SdlBackend backend(w);
    ASSERT_TRUE(backend.ok()) << backend.error();
    FramePixels f;
    std::string error;
    EXPECT_FALSE(backend.read_frame(f, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace bankshot::sdl
