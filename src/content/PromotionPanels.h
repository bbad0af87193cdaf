// The panels that promote: the cross-promotion pager of other apps and the rating prompt, as an
// editor would author them over the gameplay scene.
#pragma once

namespace Tolm::ScreenMgr {
class ScreenManager;
}

namespace Tolm {

class CrossPromotionController;
class Engine;
class PlayerInput;

// Registered as a popup of `screens` (when given), so the back key presses its close button.
CrossPromotionController* BuildCrossPromotion(Engine& engine, PlayerInput* input,
                                              ScreenMgr::ScreenManager* screens);

}  // namespace Tolm
