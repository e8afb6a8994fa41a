// Triangles as rows of pixels, filled exactly as SDL2's software renderer
// fills a batch of untextured triangles (2.26): vertices cut to whole
// pixels, a pixel taken when its centre lies inside under the top-left
// rule, colours mixed per pixel by whole-number barycentric weights. Kept
// free of SDL so that any backend drawing into 32-bit pixels can share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "backend/sdl/picture.hpp"

namespace bankshot::sdl {

// Appends the spans of `count` vertices (whole triangles), each moved by
// (`dx`, `dy`) pixels first as the renderer's batch would be, clipped to
// `clip`. False, with nothing added, where the renderer would draw them
// some other way: a vertex not opaque (it blends through a blitter), two
// triangles in a row that it takes for a rectangle, or a vertex so far out
// that its sums would overflow.
bool opaque_triangle_spans(const Vertex* vertices, std::size_t count, float dx, float dy, const PixelRect& clip,
                           std::vector<ColourSpan>& out);

// The same for a shape item: its triangles as tessellate() makes them.
bool shape_triangle_spans(const engine::DrawItem& item, const WorldView& view, float dx, float dy,
                          const PixelRect& clip, std::vector<ColourSpan>& out);

// The same written straight into 32-bit pixels (`pitch` bytes a row).
bool shape_triangle_pixels(const engine::DrawItem& item, const WorldView& view, float dx, float dy,
                           const PixelRect& clip, const PixelLanes& lanes, std::uint8_t* pixels, int pitch);

// Whether every pixel such a shape draws is opaque, so that what lies
// under it never shows through.
bool opaque_shape(const engine::DrawItem& item);

}  // namespace bankshot::sdl
