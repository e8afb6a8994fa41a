// What the window draws over the game for the simulated ad networks: the
// banner along the bottom and the full-screen card of a showing ad.
#pragma once

#include "backend/sdl/picture.hpp"
#include "engine/draw_list.hpp"

namespace bankshot::engine {
class EnginePort;
}

namespace bankshot::sdl {

class Canvas;

// The card's close button, in game-area pixels from the top-left.
PixelRect ad_close_button(const PixelRect& area);
// The banner's height in game-area pixels.
int ad_banner_height(const PixelRect& area);

void draw_ad_overlay(Canvas& canvas, const PixelRect& area, const engine::AdOverlay& ad);

// Closes the showing ad; a rewarded video pays only when it has run to its
// end. False when no ad was showing.
bool close_showing_ad(engine::EnginePort& engine);

}  // namespace bankshot::sdl
