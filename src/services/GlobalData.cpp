/*
 * Defines the mutable tuning values and gives them one shared source for their starting numbers.
 * Both the static definitions and ResetToDefaults copy from the same constant, so a reset cannot
 * drift from the state at process start. Changing a default means editing the struct below and
 * nothing else.
 */
#include "services/GlobalData.h"

namespace Tolm {

namespace {

struct InitialValues {
    bool justUpgradeVersion = false;
    float blockMovingSpeed = 2000.0f;
    float blockStartMovingSpeed = 30.0f;
    float blockPlacedMovingSpeed = 3.75f;
    float blockMoveBackMovingSpeed = 100.0f;
    float blockSwapMovingSpeed = 20.0f;
    float blockScaleWhenSelected = 0.05f;
    float breakTimeStep = 0.09f;
    float breakBlockTargetScale = 0.0f;
    float breakBlockScaleTime = 0.3f;
    bool breakEnableFadeOut = true;
    int limitSpawnBlockAmount = 1;
};

// Being constexpr, it lets the statics below be constant-initialized, so they already hold their
// values when another file's static initializer reads them.
constexpr InitialValues kInitial{};

}  // namespace

bool GlobalData::JUST_UPGRADE_VERSION = kInitial.justUpgradeVersion;
float GlobalData::BLOCK_MOVING_SPEED = kInitial.blockMovingSpeed;
float GlobalData::BLOCK_START_MOVING_SPEED = kInitial.blockStartMovingSpeed;
float GlobalData::BLOCK_PLACED_MOVING_SPEED = kInitial.blockPlacedMovingSpeed;
float GlobalData::BLOCK_MOVE_BACK_MOVING_SPEED = kInitial.blockMoveBackMovingSpeed;
float GlobalData::BLOCK_SWAP_MOVING_SPEED = kInitial.blockSwapMovingSpeed;
float GlobalData::BLOCK_SCALE_WHEN_SELECTED = kInitial.blockScaleWhenSelected;
float GlobalData::BREAK_TIME_STEP = kInitial.breakTimeStep;
float GlobalData::BREAK_BLOCK_TARGET_SCALE = kInitial.breakBlockTargetScale;
float GlobalData::BREAK_BLOCK_SCALE_TIME = kInitial.breakBlockScaleTime;
bool GlobalData::BREAK_ENABLE_FADE_OUT = kInitial.breakEnableFadeOut;
int GlobalData::LIMIT_SPAWN_BLOCK_AMOUNT = kInitial.limitSpawnBlockAmount;

// Repeats the assignments of the definitions above. A value added to the struct needs a line in
// both places; left out here, an edit made in one game would carry over into the next one run in
// the same process.
void GlobalData::ResetToDefaults() {
    JUST_UPGRADE_VERSION = kInitial.justUpgradeVersion;
    BLOCK_MOVING_SPEED = kInitial.blockMovingSpeed;
    BLOCK_START_MOVING_SPEED = kInitial.blockStartMovingSpeed;
    BLOCK_PLACED_MOVING_SPEED = kInitial.blockPlacedMovingSpeed;
    BLOCK_MOVE_BACK_MOVING_SPEED = kInitial.blockMoveBackMovingSpeed;
    BLOCK_SWAP_MOVING_SPEED = kInitial.blockSwapMovingSpeed;
    BLOCK_SCALE_WHEN_SELECTED = kInitial.blockScaleWhenSelected;
    BREAK_TIME_STEP = kInitial.breakTimeStep;
    BREAK_BLOCK_TARGET_SCALE = kInitial.breakBlockTargetScale;
    BREAK_BLOCK_SCALE_TIME = kInitial.breakBlockScaleTime;
    BREAK_ENABLE_FADE_OUT = kInitial.breakEnableFadeOut;
    LIMIT_SPAWN_BLOCK_AMOUNT = kInitial.limitSpawnBlockAmount;
}

}  // namespace Tolm
