// The window backend's entry point as a loadable module: the program looks
// this one name up once it knows it needs a window.
#include <cstring>
#include <type_traits>

#include <SDL.h>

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

extern "C" __attribute__((visibility("default"))) int bankshot_message_box(int interface_version, const char* title,
                                                                          const char* text) {
    if (interface_version != bankshot::engine::kWindowModuleInterface || !title || !text) return -1;
    // SDL shows it with no video set up, through the display's own means.
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

// The program calls them through these types: the two must not drift apart.
static_assert(std::is_same_v<decltype(&bankshot_open_window), bankshot::engine::OpenWindowFunction>);
static_assert(std::is_same_v<decltype(&bankshot_message_box), bankshot::engine::MessageBoxFunction>);
