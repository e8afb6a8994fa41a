/*
 * Paints a simulated ad over the game and ends it on request. A showing ad gets the full card and
 * takes precedence over the banner; with neither, nothing is drawn. Layout is in pixels from the
 * game area's top-left corner, and the canvas adds the area's own position.
 */
#include "backend/sdl/ad_overlay.hpp"

#include <algorithm>
#include <string>

#include "backend/sdl/canvas.hpp"
#include "engine/backend.hpp"

namespace bankshot::sdl {

namespace {

Color rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

void draw_banner(Canvas& canvas, const PixelRect& area) {
    const float w = static_cast<float>(area.w), h = static_cast<float>(area.h);
    const float bh = static_cast<float>(ad_banner_height(area));
    canvas.screen_box(0.0f, h - bh, w, bh, rgb(242, 242, 242));
    // A darker line along the banner's top edge, at least one pixel thick: a 20-pixel banner would
    // otherwise get 0.8.
    canvas.screen_box(0.0f, h - bh, w, std::max(1.0f, bh * 0.04f), rgb(200, 200, 200));
    canvas.screen_text("Advertisement", w * 0.5f, h - bh * 0.5f, bh * 0.32f, rgb(90, 90, 90), false);
}

void draw_card(Canvas& canvas, const PixelRect& area, const engine::AdOverlay& ad) {
    const float w = static_cast<float>(area.w), h = static_cast<float>(area.h);
    const AdView view = ad_view(ad);
    const bool rewarded = ad.format == "rewarded";
    canvas.screen_box(0.0f, 0.0f, w, h, rgb(24, 26, 36));
    canvas.screen_text("Advertisement", w * 0.5f, h * 0.22f, h * 0.055f, rgb(255, 255, 255), true);
    canvas.screen_text(ad.network + " network \xC2\xB7 " + ad.format, w * 0.5f, h * 0.29f, h * 0.03f,
                       rgb(170, 175, 195), false);
    canvas.screen_box(w * 0.1f, h * 0.35f, w * 0.8f, h * 0.3f, rgb(46, 58, 89), w * 0.03f);
    canvas.screen_text(rewarded ? "Rewarded video" : "Your ad here", w * 0.5f, h * 0.5f, h * 0.035f,
                       rgb(220, 225, 240), false);
    // Stays empty for a closable ad that is not rewarded, and then no status line is drawn.
    std::string line;
    if (!view.closable) {
        line = (rewarded ? "Reward in " : "You can close this ad in ") + std::to_string(view.seconds_left);
    } else if (rewarded) {
        line = "Reward earned";
    }
    if (!line.empty()) canvas.screen_text(line, w * 0.5f, h * 0.72f, h * 0.032f, rgb(255, 255, 255), false);
    if (view.closable) {
        const PixelRect b = ad_close_button(area);
        const float bx = static_cast<float>(b.x), by = static_cast<float>(b.y);
        const float bw = static_cast<float>(b.w), bh = static_cast<float>(b.h);
        canvas.screen_box(bx, by, bw, bh, rgb(58, 123, 255), bh * 0.3f);
        canvas.screen_text("Close", bx + bw * 0.5f, by + bh * 0.5f, bh * 0.45f, rgb(255, 255, 255), true);
    }
}

}  // namespace

// Integer arithmetic, multiplying before dividing so that little is lost to rounding. An area of
// 1000 by 2000 gives a button 440 wide and 150 high at x 280, y 1565, centred on 82% of the
// height.
PixelRect ad_close_button(const PixelRect& area) {
    PixelRect r;
    r.w = area.w * 44 / 100;
    r.h = area.h * 75 / 1000;
    r.x = (area.w - r.w) / 2;
    r.y = area.h * 82 / 100 - r.h / 2;
    return r;
}

// An eighth of the width, rounded down: 400 pixels wide gives 50.
int ad_banner_height(const PixelRect& area) { return area.w / 8; }

void draw_ad_overlay(Canvas& canvas, const PixelRect& area, const engine::AdOverlay& ad) {
    if (ad.showing) {
        draw_card(canvas, area, ad);
    } else if (ad.banner_visible) {
        draw_banner(canvas, area);
    }
}

bool close_showing_ad(engine::EnginePort& engine) {
    const engine::AdOverlay ad = engine.ad_overlay();
    if (!ad.showing) return false;
    std::string message;
    // Reaching the duration exactly counts as finished: with a duration of 5, an elapsed time of
    // 4.9 ends as Close and 5 as Finish. The message is received but not passed on.
    engine.end_ad(ad.elapsed >= ad.duration ? engine::AdEnd::Finish : engine::AdEnd::Close, &message);
    return true;
}

}  // namespace bankshot::sdl
