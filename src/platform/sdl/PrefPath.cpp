#include "platform/sdl/PrefPath.h"

#include <SDL.h>

namespace Tolm {

bool DefaultDataDir(std::string& out, std::string& error) {
    char* path = SDL_GetPrefPath("", "tolm");
    if (!path) {
        error = std::string("no per-user data folder: ") + SDL_GetError();
        return false;
    }
    out = path;
    SDL_free(path);
    while (out.size() > 1 && (out.back() == '/' || out.back() == '\\')) out.pop_back();
    return true;
}

}  // namespace Tolm
