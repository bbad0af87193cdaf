// The menu of new games: a plain one, the beginner and master boards, the three cell art sets,
// and the sound switch. It opens from the pause popup and goes back to it when closed.
#pragma once
#include <cstdint>
#include <functional>

#include "engine/Handle.h"
#include "engine/Render.h"
#include "core/GameTypes.h"
#include "base/BaseBehaviour.h"

namespace Tolm {

class Canvas;
class GameDisplay;
class GameSession;
class Image;

class GUIMenu final : public BaseBehaviour {
public:
    enum class State : int32_t { HIDED = 0, SHOWED = 1, DISABLE = 2 };

    struct References {
        Canvas* menuCanvas = nullptr;
        Image* soundImage = nullptr;
        Image* shadowImage = nullptr;
        SpritePtr soundOnSprite;
        SpritePtr soundOffSprite;
        GameDisplay* display = nullptr;  // opens and closes the panels
    };
    // Scene assembly.
    void SetReferences(References references) { m_References = std::move(references); }
    void SetGame(Handle<GameSession> game) { m_Game = std::move(game); }

    void Configure();
    void Reset() { m_State = State::HIDED; }
    void HandleLose();
    void HideButtons(std::function<void()> onCompleted);
    void PauseButtonPressed();
    State state() const { return m_State; }
    bool animating() const { return m_Animating; }

    // The panel's own showing and hiding, run by the screen manager.
    void Show();
    void Hide();
    // The close control: back to the pause popup the menu was opened from.
    void Close();

    // Control handlers.
    void SwitchSound();
    void Replay() { StartGame(PreloadGameType::NONE); }
    void ReplayBeginer() { StartGame(PreloadGameType::BEGINER); }
    void ReplayMaster(int number);  // 1 … 7
    void ReplayMaster1() { ReplayMaster(1); }
    void ReplayMaster2() { ReplayMaster(2); }
    void ReplayMaster3() { ReplayMaster(3); }
    void ReplayMaster4() { ReplayMaster(4); }
    void ReplayMaster5() { ReplayMaster(5); }
    void ReplayMaster6() { ReplayMaster(6); }
    void ReplayMaster7() { ReplayMaster(7); }
    void ReplayWithArtVer1() { StartGameWithArtSet(GridElementSettingVer::VER_1); }
    void ReplayWithArtVer2() { StartGameWithArtSet(GridElementSettingVer::VER_2); }
    void ReplayWithArtVer3() { StartGameWithArtSet(GridElementSettingVer::VER_3); }

protected:
    void ReleaseReferences() override;

private:
    void StartGame(PreloadGameType type);
    void StartGameWithArtSet(GridElementSettingVer version);
    // A new game closes the menu and the pause popup waiting under it.
    void CloseWithThePausePopup();
    void ShowSoundState();
    void SetVisible(bool visible);

    References m_References;
    Handle<GameSession> m_Game;
    State m_State = State::HIDED;
    bool m_Animating = false;  // nothing sets it; while true the controls do nothing
};

}  // namespace Tolm
