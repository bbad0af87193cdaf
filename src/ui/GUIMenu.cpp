/*
 * Handles the controls of the new-game menu. Opening and closing go through the display, which
 * owns the order of the panels, while Show and Hide only switch this panel and its state. Starting
 * a game closes the menu and the pause popup first, then asks the session for a replay.
 */
#include "ui/GUIMenu.h"

#include "engine/Engine.h"
#include "engine/Ui.h"
#include "pieces/PlayerInput.h"
#include "ui/GameSession.h"
#include "ui/GUIPausePopup.h"
#include "ui/GameDisplay.h"
#include "ui/SoundManager.h"

namespace Tolm {

void GUIMenu::Configure() {
    m_State = State::HIDED;
    m_Animating = false;
    m_References.shadowImage->SetEnabled(false);
    m_References.menuCanvas->SetRenderMode(Canvas::RenderMode::WorldSpace);
    SetVisible(false);
    ShowSoundState();
}

// Only a hidden menu becomes disabled; one that is open at the loss stays SHOWED.
void GUIMenu::HandleLose() {
    if (m_State == State::HIDED) m_State = State::DISABLE;
}

void GUIMenu::HideButtons(std::function<void()>) {}

void GUIMenu::PauseButtonPressed() {
    SoundManager::Instance()->PlayClick();
}

void GUIMenu::SetVisible(bool visible) {
    m_References.menuCanvas->gameObject().SetActive(visible);
    m_References.shadowImage->SetEnabled(visible);
}

void GUIMenu::Show() {
    m_State = State::SHOWED;
    SetVisible(true);
    ShowSoundState();
}

void GUIMenu::Hide() {
    // A DISABLE state outlives hiding; Show, Configure or Reset replaces it.
    if (m_State == State::SHOWED) m_State = State::HIDED;
    SetVisible(false);
}

void GUIMenu::Close() {
    if (m_Animating) return;
    SoundManager::Instance()->PlayClick();
    if (m_References.display) m_References.display->CloseMenu();
}

void GUIMenu::CloseWithThePausePopup() {
    if (m_References.display) m_References.display->CloseMenuAndPausePopup();
}

void GUIMenu::ShowSoundState() {
    const bool on = SoundManager::Instance()->IsSoundOn();
    m_References.soundImage->SetSprite(on ? m_References.soundOnSprite : m_References.soundOffSprite);
}

void GUIMenu::SwitchSound() {
    if (m_Animating) return;
    SoundManager* sound = SoundManager::Instance();
    sound->PlayClick();
    sound->SwitchSound();
    ShowSoundState();
}

// Counts on the master boards being consecutive in the enum: 3 becomes MASTER1 + 2. Numbers
// outside 1 to 7 are ignored.
void GUIMenu::ReplayMaster(int number) {
    if (number < 1 || number > 7) return;
    StartGame(PreloadGameType(int(PreloadGameType::MASTER1) + number - 1));
}

void GUIMenu::StartGame(PreloadGameType type) {
    if (m_Animating) return;
    SoundManager::Instance()->PlayClick();
    CloseWithThePausePopup();
    // The session is held by a handle and may be gone; the panels are closed by then, and no game
    // starts.
    GameSession* game = m_Game.get();
    if (!game) return;
    // The pause popup switched board touches off; a refused new game must give them back.
    if (!game->Replay(type) && game->state() != GameState::Replaying)
        if (PlayerInput* input = game->input()) input->EnableTouch(true);
}

// Plays no click itself, because the shared ReplayWithArtSet does, and that function also restores
// the touches if the game is refused.
void GUIMenu::StartGameWithArtSet(GridElementSettingVer version) {
    if (m_Animating) return;
    CloseWithThePausePopup();
    ReplayWithArtSet(m_Game.get(), version, PreloadGameType::NONE);
}

void GUIMenu::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_References, m_Game, m_State, m_Animating);
}

}  // namespace Tolm
