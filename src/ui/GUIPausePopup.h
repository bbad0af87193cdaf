// The pause popup: sound switch, resume, a new game in one of the three cell art sets, and the
// way to the menu of boards.
#pragma once
#include <functional>

#include "engine/DrawList.h"
#include "engine/Handle.h"
#include "engine/Render.h"
#include "core/GameTypes.h"
#include "base/BaseBehaviour.h"

namespace Tolm {

class CanvasGroup;
class GameDisplay;
class GameSession;
class GUIMenu;
class Image;
class RectTransform;

class GUIPausePopup final : public BaseBehaviour {
public:
    static constexpr Vector2 PARKED_POSITION{1000, 1200};
    static constexpr float SHADOW_ALPHA = 0.65f;

    struct References {
        Image* shadowImage = nullptr;
        RectTransform* containerRect = nullptr;
        CanvasGroup* containerCanvasGroup = nullptr;
        Image* soundImage = nullptr;
        SpritePtr soundOnSprite;
        SpritePtr soundOffSprite;
        GameDisplay* display = nullptr;  // resumes the game
        GUIMenu* menu = nullptr;         // may be null: no menu control
    };
    // Scene assembly.
    void SetReferences(References references) { m_References = std::move(references); }
    void SetGame(Handle<GameSession> game) { m_Game = std::move(game); }

    void Configure();
    void Show();
    void Hide(std::function<void()> onCompleted = {});
    // Shown and not fading out.
    bool isShown() const { return m_Shown; }
    // What opening the popup adds to the frame, as it is drawn once its fades end: the items of the
    // frame with the popup open from the first that differs from the frame as it is now to the
    // last. Empty while the popup is open or fading. The scene is left as it was.
    DrawList ItemsWhenShown();

    // Control handlers.
    void SwitchSound();
    void Resume();
    void Replay() { ReplayWithArtSet(GridElementSettingVer::VER_1); }
    void Replay2() { ReplayWithArtSet(GridElementSettingVer::VER_2); }
    void Replay3() { ReplayWithArtSet(GridElementSettingVer::VER_3); }
    void OpenMenu();

protected:
    void ReleaseReferences() override;

private:
    void ReplayWithArtSet(GridElementSettingVer version);
    void ShowSoundState();
    void FinishFades();

    References m_References;
    Handle<GameSession> m_Game;
    bool m_Shown = false;
};

// Starts a new game in the art set, as the pause popup and the menu do. A game that cannot start
// now (the tutorial runs) keeps its art set and gets its board touches back; a game that starts
// remembers the art set for the next launch. Returns whether the new game started; with no game
// there is nothing to start.
bool ReplayWithArtSet(GameSession* game, GridElementSettingVer version, PreloadGameType type);

}  // namespace Tolm
