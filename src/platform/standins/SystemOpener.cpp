/*
 * Opens a link through SDL, which returns 0 on success.
 */
#include "platform/standins/SystemOpener.h"

#include <SDL.h>

namespace Tolm {

bool OpenWithSystem(const std::string& url) {
    return SDL_OpenURL(url.c_str()) == 0;
}

}  // namespace Tolm
