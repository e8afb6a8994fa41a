// The shipped screens as the window draws them: a text that sits on a button
// or a pill stays inside its border at the window sizes players use, with
// the glyphs the window really draws.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "backend/sdl/text_cache.hpp"
#include "engine/draw_list.hpp"
#include "engine/engine.hpp"
#include "support/harness.hpp"

namespace bankshot::sdl {
namespace {

using engine::DrawItem;

class Layout : public ::testing::Test {
protected:
    void SetUp() override {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_XBGR8888);
        ASSERT_NE(surface_, nullptr);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        ASSERT_NE(renderer_, nullptr);
        texts_.open(BANKSHOT_GLYPH_FILE);
    }
    void TearDown() override {
        texts_.close();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
    }
    // The width in pixels the window gives `item` at `pixels_per_unit`, as Canvas::draw_text sizes it.
    int width(const DrawItem& item, float pixels_per_unit) {
        const int pixels = static_cast<int>(std::lround(item.text_size * pixels_per_unit));
        TextCache::Entry* e = texts_.get(renderer_, item.text, pixels, item.bold, item.text_color, 0);
        return e ? e->w : 0;
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    TextCache texts_;
};

// Each centred text inside a rounded box drawn under it (a button, a pill)
// fits within the box's border, at 540x960 and 1080x1920 (96 and 192 pixels
// a unit).
TEST_F(Layout, TextsOnButtonsStayInsideTheirBorders) {
    struct Screen {
        int scene;
        int level20;  // "Level20finished"
    } screens[] = {{1, 0}, {5, 0}, {24, 1}, {4, 0}, {4, 1}};
    for (const Screen& s : screens) {
        testing::Harness h(BANKSHOT_CONTENT_DIR);
        h.prefs().set_int("Level20finished", s.level20);
        h.load(s.scene);
        h.frames(2);
        engine::DrawList list;
        h.engine().build_draw_list(list);
        int checked = 0;
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            const DrawItem& t = list.items[i];
            if (t.kind != DrawItem::Kind::Text || t.text.empty() || t.align != engine::TextAlign::Center) continue;
            // The topmost rounded box below the text that holds its centre.
            const DrawItem* box = nullptr;
            for (std::size_t j = 0; j < i; ++j) {
                const DrawItem& b = list.items[j];
                if (b.kind != DrawItem::Kind::Shape || b.shape != engine::ShapeKind::RoundedRect || b.rotation != 0.0f)
                    continue;
                if (std::fabs(t.center.x - b.center.x) < b.size.x / 2 && std::fabs(t.center.y - b.center.y) < b.size.y / 2)
                    box = &b;
            }
            if (!box || box->size.x > 4.0f) continue;  // on a card or the screen: not a button
            ++checked;
            for (const float ppu : {96.0f, 192.0f}) {
                const float half = 0.5f * static_cast<float>(width(t, ppu)) / ppu;
                const float inner_left = box->center.x - box->size.x / 2 + box->outline_width;
                const float inner_right = box->center.x + box->size.x / 2 - box->outline_width;
                EXPECT_GE(t.center.x - half, inner_left)
                    << "scene " << s.scene << ": \"" << t.text << "\" at " << ppu << " pixels a unit";
                EXPECT_LE(t.center.x + half, inner_right)
                    << "scene " << s.scene << ": \"" << t.text << "\" at " << ppu << " pixels a unit";
            }
        }
        EXPECT_GE(checked, 2) << "scene " << s.scene;
    }
}

}  // namespace
}  // namespace bankshot::sdl
