// A window that SDL alone makes, the yardstick tools/window-frames holds the game's window to:
//   tolm_bare_window WIDTH HEIGHT FRAME_LOG
// Opens a WIDTHxHEIGHT window with SDL's default renderer, as the game asks for one, presents a
// cleared frame 60 times a second for two seconds, then waits for events until it is closed.
// FRAME_LOG gets a line per present in the game's --frame-log form ("seconds work 1").
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <SDL2/SDL.h>

namespace {

void LogPresent(std::FILE* log, double workMs) {
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    std::fprintf(log, "%lld.%06ld %.3f 1\n", static_cast<long long>(wall.tv_sec), wall.tv_nsec / 1000,
                 workMs);
    std::fflush(log);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tolm_bare_window WIDTH HEIGHT FRAME_LOG\n");
        return 2;
    }
    const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
    std::FILE* log = std::fopen(argv[3], "w");
    if (width < 1 || height < 1 || !log) {
        std::fprintf(stderr, "tolm_bare_window: bad size or cannot write %s\n", argv[3]);
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "tolm_bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("Tolm bare window", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width, height, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "tolm_bare_window: %s\n", SDL_GetError());
        return 1;
    }
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    bool quit = false;
    for (int frame = 0; !quit; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) quit = true;
        if (frame < 120) {
            const Uint64 start = SDL_GetPerformanceCounter();
            SDL_SetRenderDrawColor(renderer, 17, 20, 36, 255);
            SDL_RenderClear(renderer);
            SDL_RenderPresent(renderer);
            LogPresent(log, double(SDL_GetPerformanceCounter() - start) * 1000.0 / double(frequency));
            SDL_Delay(16);
        } else if (SDL_WaitEvent(&event) && event.type == SDL_QUIT) {
            quit = true;
        }
    }
    std::fclose(log);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
