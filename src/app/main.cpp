/*
 * The browser build ignores the command line; other builds pass it on.
 */
#ifdef __EMSCRIPTEN__
#include "app/WebApp.h"
#else
#include "app/App.h"
#endif

int main(int argc, char** argv) {
#ifdef __EMSCRIPTEN__
    (void)argc;
    (void)argv;
    return Tolm::RunWebApp();
#else
    return Tolm::RunApp(argc, argv);
#endif
}
