// The panels that promote: the cross-promotion pager of other apps and the rating prompt, as an
// editor would author them over the gameplay scene.
#pragma once
#include <functional>

namespace Tolm::ScreenMgr {
class ScreenManager;
}

namespace Tolm {

class CrossPromotionController;
class Engine;
class GUIRating;
class PlayerInput;

// Registered as a popup of `screens` (when given), so the back key presses its close button.
CrossPromotionController* BuildCrossPromotion(Engine& engine, PlayerInput* input,
                                              ScreenMgr::ScreenManager* screens);

// Above the game-over screen, which stays visible under it; its cancel is the "Later" button.
GUIRating* BuildRating(Engine& engine, PlayerInput* input, ScreenMgr::ScreenManager* screens,
                       std::function<void()> onOpeningStore);

}  // namespace Tolm
