// The scenes an editor would author, assembled in code: "Boot" (the start), "Global" (shared
// services) and "GamePlay" (camera, board, tray and heads-up display).
#pragma once
#include "ui/MultipleResolutionCamera.h"
#include "ui/ScreenAspect.h"

namespace Tolm {

class Engine;

inline constexpr const char* BOOT_SCENE = "Boot";
inline constexpr const char* GLOBAL_SCENE = "Global";
inline constexpr const char* GAMEPLAY_SCENE = "GamePlay";

// Where the board and the tray sit before the controller places them for the screen (the 9:16
// places with the banner at the bottom); a cell is one unit.
inline constexpr BoardLayout START_LAYOUT = BoardLayoutFor(REFERENCE_ASPECT, false);
// Half the view height for the 9:16 screen: room for the header above and the tray below. The
// camera resizes itself for other shapes.
inline constexpr float CAMERA_HALF_HEIGHT = MultipleResolutionCamera::HalfHeightForAspect(REFERENCE_ASPECT);

void RegisterScenes(Engine& engine);
// Loads the boot scene, which brings up the rest.
void StartGame(Engine& engine);
bool IsBootDone(const Engine& engine);

}  // namespace Tolm
