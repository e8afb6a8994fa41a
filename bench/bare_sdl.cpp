// The floor of the window figures: a bare SDL2 window that only clears and
// presents, drawn the way the game draws (software renderer on the window
// surface). Links nothing of the game.
//
//   bare_sdl frames W H N   CPU microseconds per frame over N frames
//   bare_sdl paced W H N    the same, one frame every 1/60 s as a game runs
//   bare_sdl first W H      prints "painted" once the first frame is shown
//   bare_sdl run W H SECS   clears and presents for SECS seconds or until SIGTERM (memory)
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bare_sdl frames|first|run W H [N|SECS]\n");
        return 2;
    }
    const char* mode = argv[1];
    const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
    const double arg = argc > 4 ? std::atof(argv[4]) : 0.0;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "bare_sdl: %s\n", SDL_GetError());
        return 1;
    }
    bool quit = false;  // SDL turns SIGTERM into a quit event
    auto frame = [&](int i) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) quit = true;
        }
        // A different colour each frame, so every frame is a new picture.
        SDL_SetRenderDrawColor(renderer, Uint8(i & 255), 40, 90, 255);
        SDL_RenderClear(renderer);
        SDL_RenderFlush(renderer);
        SDL_UpdateWindowSurface(window);
    };
    int status = 0;
    if (std::strcmp(mode, "frames") == 0) {
        const int n = arg > 0 ? int(arg) : 300;
        for (int i = 0; i < 10; ++i) frame(i);
        const double t0 = cpu_seconds();
        for (int i = 0; i < n; ++i) frame(i);
        std::printf("%.3f\n", (cpu_seconds() - t0) * 1e6 / n);
    } else if (std::strcmp(mode, "paced") == 0) {
        const int n = arg > 0 ? int(arg) : 180;
        for (int i = 0; i < 10; ++i) frame(i);
        double cpu = 0.0;
        Uint64 next = SDL_GetPerformanceCounter();
        const Uint64 tick = SDL_GetPerformanceFrequency() / 60;
        for (int i = 0; i < n; ++i) {
            const double t0 = cpu_seconds();
            frame(i);
            cpu += cpu_seconds() - t0;
            next += tick;
            const Uint64 now = SDL_GetPerformanceCounter();
            if (next > now) SDL_Delay(Uint32((next - now) * 1000 / SDL_GetPerformanceFrequency()));
        }
        std::printf("%.3f\n", cpu * 1e6 / n);
    } else if (std::strcmp(mode, "first") == 0) {
        frame(0);
        std::printf("painted\n");
        std::fflush(stdout);
    } else if (std::strcmp(mode, "run") == 0) {
        const Uint64 end = SDL_GetTicks64() + Uint64(arg * 1000.0);
        for (int i = 0; !quit && SDL_GetTicks64() < end; ++i) {
            frame(i);
            SDL_Delay(16);
        }
    } else {
        status = 2;
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
