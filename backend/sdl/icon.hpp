// The game's icon, drawn with the same shapes and tessellation as a frame:
// the window's icon at run time and the desktop icons at build time.
#pragma once

#include <string>

#include "backend/sdl/sdl_backend.hpp"
#include "engine/draw_list.hpp"

namespace bankshot::sdl {

// The icon as a picture 10 units square around the origin: a launcher pad,
// a ball banking off a wall towards the goal, on the game's night sky.
engine::DrawList icon_picture();

// Draws the icon `size` pixels square as RGBA with transparent corners,
// smoothed by drawing larger and averaging. False with a message on error.
bool draw_icon(int size, FramePixels& out, std::string* error);

}  // namespace bankshot::sdl
