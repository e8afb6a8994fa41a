// Draws the game's icon for the desktop: one PNG per size, laid out as the
// hicolor theme wants it (OUT/NxN/apps/NAME.png).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "backend/sdl/icon.hpp"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: draw_icon OUT_DIR NAME SIZE...\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::string name = argv[2];
    for (int i = 3; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        const auto dir = out / square / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        bankshot::sdl::FramePixels pixels;
        std::string error;
        if (!bankshot::sdl::draw_icon(size, pixels, &error) ||
            !bankshot::sdl::write_png(pixels, dir / (name + ".png"), &error)) {
            std::fprintf(stderr, "draw_icon: %s: %s\n", square.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
