/*
 * Each folder SDL reports is copied into a std::string, trimmed of trailing separators, and SDL's
 * own buffer is then released.
 */
#include "platform/sdl/PrefPath.h"

#include <SDL.h>

namespace Tolm {

namespace {

// Stops at one character, so the root "/" survives while "/opt/tolm/" becomes "/opt/tolm".
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

}  // namespace

bool DefaultDataDir(std::string& out, std::string& error) {
    char* path = SDL_GetPrefPath("", "tolm");
    if (!path) {
        error = std::string("no per-user data folder: ") + SDL_GetError();
        return false;
    }
    out = WithoutTrailingSeparator(path);
    SDL_free(path);
    return true;
}

std::string ExecutableDir() {
    char* path = SDL_GetBasePath();
    if (!path) return {};
    std::string out = WithoutTrailingSeparator(path);
    // Freed only after the copy, since SDL allocated it.
    SDL_free(path);
    return out;
}

}  // namespace Tolm
