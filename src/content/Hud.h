// The gameplay scene's heads-up display and panels as an editor would author them: the header
// with the scores and the pause button, the pause popup, the menu, the game-over screen, the
// waiting indicator, the loading screen, the transition cover and the floating score.
#pragma once
#include <array>
#include <string>

#include "content/TileArt.h"
#include "base/BaseBehaviour.h"
#include "ui/FloatingScoreColorSetting.h"

namespace Tolm {

class Button;
class Camera;
class Canvas;
class Engine;
class GameDisplay;
class GUILoading;
class GUIMenu;
class GUIPausePopup;
class RectTransform;
namespace ScreenMgr {
class ScreenManager;
}
class ScoreController;

struct HudHeader {
    ScoreController* score = nullptr;
    RectTransform* highScoreRect = nullptr;
    RectTransform* scoreRect = nullptr;
    RectTransform* pauseButtonRect = nullptr;
    Button* pauseButton = nullptr;
};

// Holds the display's data assets for as long as the scene lives.
class HudLibrary final : public BaseBehaviour {
public:
    FloatingScoreColorSetting floatingScoreColors;
    HighlightTextEffectColorSetting highlightTextColors;
};

struct HudDisplay {
    GameDisplay* display = nullptr;
    const HudLibrary* library = nullptr;
    GUIPausePopup* pausePopup = nullptr;
    GUIMenu* menu = nullptr;
    // The game's panels are its screens; a new popup registers with ScreenMgr::RegisterScreen.
    ScreenMgr::ScreenManager* screens = nullptr;
};

// A screen-space canvas laid out on the 720 × 1280 reference, drawn at `order`.
Canvas* AddScreenCanvas(Engine& engine, const std::string& name, int order);
HudHeader BuildHeader(Engine& engine);
// The loading screen; the boot scene's lies over the gameplay scene's.
GUILoading* BuildLoading(Engine& engine, bool overGamePlay);
// The art sets give the tile previews of the art-set controls.
HudDisplay BuildDisplay(Engine& engine, const HudHeader& header, Camera* camera,
                        const std::array<TileArtSet, 3>& artSets);

}  // namespace Tolm
