// Process-wide tuning values read by the piece and cell animations and edited live by the
// tuning panel. They live only in memory and start from the same values every run.
#pragma once

namespace Tolm {

class GlobalData {
public:
    // Set by boot when the installed version differs from the stored one; while true the spawn
    // data is reloaded from the built-in resources instead of the stored texts.
    static bool JUST_UPGRADE_VERSION;
    static float BLOCK_MOVING_SPEED;
    static float BLOCK_START_MOVING_SPEED;
    static float BLOCK_PLACED_MOVING_SPEED;
    static float BLOCK_MOVE_BACK_MOVING_SPEED;
    static float BLOCK_SWAP_MOVING_SPEED;
    static float BLOCK_SCALE_WHEN_SELECTED;
    static float BREAK_TIME_STEP;
    static float BREAK_BLOCK_TARGET_SCALE;
    static float BREAK_BLOCK_SCALE_TIME;
    static bool BREAK_ENABLE_FADE_OUT;
    static int LIMIT_SPAWN_BLOCK_AMOUNT;

    // Back to the start-of-process values; for fixtures that run several games in one process.
    static void ResetToDefaults();
};

}  // namespace Tolm
