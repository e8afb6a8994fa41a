// The window backend's entry point as a loadable module: the program looks
// this one name up once it knows it needs a window.
#include <cstring>
#include <type_traits>

#include "backend/sdl/sdl_backend.hpp"

extern "C" __attribute__((visibility("default"))) bankshot::engine::WindowBackend* bankshot_open_window(
    int interface_version, const char* game_version, const bankshot::engine::WindowOptions* options) {
    // The layout of what crosses here is only known to match when both sides
    // were built from the same sources.
    if (interface_version != bankshot::engine::kWindowModuleInterface || !game_version ||
        std::strcmp(game_version, BANKSHOT_VERSION) != 0 || !options)
        return nullptr;
    return new bankshot::sdl::SdlBackend(*options);
}

// The program calls it through this type: the two must not drift apart.
static_assert(std::is_same_v<decltype(&bankshot_open_window), bankshot::engine::OpenWindowFunction>);
