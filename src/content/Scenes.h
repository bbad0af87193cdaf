// The scenes an editor would author, assembled in code: "Boot" (the start), "Global" (shared
// services) and "GamePlay" (camera, board, tray and heads-up display).
#pragma once

namespace Tolm {

class Engine;

inline constexpr const char* BOOT_SCENE = "Boot";
inline constexpr const char* GLOBAL_SCENE = "Global";
inline constexpr const char* GAMEPLAY_SCENE = "GamePlay";

// Where the board sits in the world: 10 cells of CELL_SIZE around BOARD_CENTER.
inline constexpr float CELL_SIZE = 0.9f;
inline constexpr float BOARD_CENTER_X = 0.0f;
inline constexpr float BOARD_CENTER_Y = 1.2f;
// Half the view height for the 9:16 screen: room for the header above and the tray below.
inline constexpr float CAMERA_HALF_HEIGHT = 10.5f;

void RegisterScenes(Engine& engine);
// Loads the boot scene, which brings up the rest.
void StartGame(Engine& engine);
bool IsBootDone(const Engine& engine);

}  // namespace Tolm
