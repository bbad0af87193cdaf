// The scenes an editor would author, assembled in code: "Boot" (the start), "Global" (shared
// services) and "GamePlay" (camera, board, tray and heads-up display).
#pragma once

namespace Tolm {

class Engine;

inline constexpr const char* BOOT_SCENE = "Boot";
inline constexpr const char* GLOBAL_SCENE = "Global";
inline constexpr const char* GAMEPLAY_SCENE = "GamePlay";

// Where the board sits before the controller places it for the screen; a cell is one unit.
inline constexpr float BOARD_CENTER_X = 0.0f;
inline constexpr float BOARD_CENTER_Y = 1.48f;
// Half the view height for the 9:16 screen (11.81 units across): room for the header above and
// the tray below. The camera resizes itself for other shapes.
inline constexpr float CAMERA_HALF_HEIGHT = 11.81f / 0.5625f * 0.5f;

void RegisterScenes(Engine& engine);
// Loads the boot scene, which brings up the rest.
void StartGame(Engine& engine);
bool IsBootDone(const Engine& engine);

}  // namespace Tolm
