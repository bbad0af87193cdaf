// The gameplay scene's heads-up display: lays the header out for the screen, fades the screen
// between games, shows the floating score, and drives the loading screen; the pause popup, the
// menu, the waiting indicator and the game-over screen open and close through the screen manager.
#pragma once
#include <functional>

#include "core/GridTypes.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Pool.h"
#include "engine/Task.h"
#include "base/BaseBehaviour.h"
#include "services/Consts.h"

namespace Tolm {

class Camera;
class GameObject;
class GameSession;
class GUIGameOver;
class GUILoading;
class GUIRating;
class GUIMenu;
class GUIPausePopup;
class GUIWaiting;
class Image;
class PanelScreen;
class RectTransform;

namespace ScreenMgr {
class ScreenManager;
}

class GameDisplay final : public BaseBehaviour {
public:
    static constexpr Vector3 CACHED_ROOT_POSITION{1000, 1000, 0};
    static constexpr int BANNER_TOP = Consts::BANNER_POSITION_TOP;
    static constexpr int BANNER_BOTTOM = Consts::BANNER_POSITION_BOTTOM;

    struct References {
        Camera* camera = nullptr;
        GUILoading* loading = nullptr;
        GUIPausePopup* pausePopup = nullptr;
        GUIGameOver* gameOver = nullptr;
        Image* transitionImage = nullptr;
        GUIWaiting* waiting = nullptr;
        GUIMenu* menu = nullptr;  // may be null
        ObjectTemplate floatingScoreTemplate;
        GameObject* floatingScoreParent = nullptr;  // where pooled floating scores live; null: the root
        RectTransform* highscoreRect = nullptr;
        RectTransform* scoreRect = nullptr;
        RectTransform* pauseButtonRect = nullptr;
        // The panels as the manager's screens; without a manager (a bare display) they never show.
        ScreenMgr::ScreenManager* screens = nullptr;
        PanelScreen* pausePopupScreen = nullptr;
        PanelScreen* menuScreen = nullptr;
        PanelScreen* gameOverScreen = nullptr;
        PanelScreen* waitingScreen = nullptr;
    };
    // Scene assembly.
    void SetReferences(References references) { m_References = std::move(references); }
    void SetGame(Handle<GameSession> game) { m_Game = std::move(game); }
    void SetRating(GUIRating* rating) { m_Rating = rating; }
    GUIRating* rating() const { return m_Rating; }

    // The header's anchored positions and scales for one screen shape and banner side.
    struct HeaderPlacement {
        Vector2 position;
        float scale = 1;
    };
    struct HeaderLayout {
        bool tall = false;  // the layout for screens from 0.44 to under 0.55 wide per unit of height
        HeaderPlacement highScore, score, pauseButton;
    };
    static HeaderLayout HeaderLayoutFor(float aspect, int bannerPosition);

    void Configure();
    void ConfigureHeaderPositionByScreen();

    void UpdateLoadingProgress(float progress, float duration, std::function<void()> onCompleted = {});
    void HideLoading();
    // Fades the cover in over `duration`, then calls back; it stays up until HideTransition.
    void ShowTransition(float duration, std::function<void()> onCompleted = {});
    // Fades the cover out, calls back, then switches it off.
    void HideTransition(float duration, std::function<void()> onCompleted = {});
    void ShowWaiting();
    void HideWaiting();
    void ShowGameOver(int currentScore, int highScore, bool isHighScore);
    void HideGameOver();
    bool isGameOverShown() const;
    // Only while the remote switch "prefs_show_score_animation" is 1; the type does not change the look.
    void ShowFloatingScore(int score, Vector3 worldPosition, GridElementType type);
    void HandleLose();
    void ShowPausePopup();
    void Resume();
    void HidePausePopup();
    // The menu opens over the pause popup and closes back to it; a new game closes both.
    void OpenMenu();
    void CloseMenu();
    void CloseMenuAndPausePopup();
    // At a game over: after `delay` seconds, offers the rating prompt over the game-over screen once
    // enough starts and lost games have passed since it last appeared, never after the player went
    // to the store from it, and at most once per run.
    void ShowRatingWithDelay(float delay);
    bool ratingRuleMet() const;

    void UpdateDebugSpawnedCountText(int) {}
    void UpdateDebugFitBlockDataText(int, BlockAngle) {}
    void UpdateDebugGroupIdInBottomBlock(int, int, BlockAngle, const std::string&) {}

    const References& references() const { return m_References; }

protected:
    void ReleaseReferences() override;

private:
    void SetTouch(bool canTouch);
    // Requests to the manager: a panel already shown or on its way is not pushed twice, and the
    // game's own requests are never dropped while another change is pending.
    void ShowPanel(PanelScreen* screen);
    void HidePanel(PanelScreen* screen);
    Task DoShowRating(float delay);

    References m_References;
    Handle<GameSession> m_Game;
    GUIRating* m_Rating = nullptr;  // may be null
    bool m_RatingOffered = false;
};

}  // namespace Tolm
