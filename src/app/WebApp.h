// The browser build's start: fixed folders in the page's file system instead of a command line.
#pragma once

namespace Tolm {

// Opens the canvas, starts the game and hands the frames to the browser; returns at once.
int RunWebApp();

}  // namespace Tolm
