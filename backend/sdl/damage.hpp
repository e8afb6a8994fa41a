// Which parts of the window a new frame changes, kept free of SDL: the
// items two frames share, and the rectangles that cover the rest.
#pragma once

#include <vector>

#include "backend/sdl/picture.hpp"
#include "engine/draw_list.hpp"

namespace bankshot::sdl {

PixelRect unite(const PixelRect& a, const PixelRect& b);
PixelRect meet(const PixelRect& a, const PixelRect& b);
inline bool overlaps(const PixelRect& a, const PixelRect& b) { return meet(a, b).w > 0; }
inline long long area_of(const PixelRect& r) { return r.w > 0 && r.h > 0 ? 1LL * r.w * r.h : 0; }

// For each item of `now`, the index of the same item in `before`, or -1.
// The pairs keep their order in both lists (the longest such matching), so
// wherever only paired items lie, both frames show the same pixels.
void match_items(const std::vector<engine::DrawItem>& now, const std::vector<engine::DrawItem>& before,
                 std::vector<int>& match);

// Joins rectangles that overlap, or lie so close that one rectangle round
// both costs little more to redraw than the two; empty ones go.
void merge_rects(std::vector<PixelRect>& rects);

}  // namespace bankshot::sdl
