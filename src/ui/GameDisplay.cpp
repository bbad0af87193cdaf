/*
 * Gives the game one place to drive the scene's header, cover, loading bar and panels. Panel
 * requests go through ShowPanel and HidePanel to the screen manager, which applies most of them on
 * a later pass, so a few methods also hide the panel directly when it must be gone at once. Touch
 * input is switched off when the pause popup opens and on again when play resumes. The cover's
 * fades share one image, and each ends the one before it. References must be set before Configure,
 * which puts the cover and panels in their starting state.
 */
#include "ui/GameDisplay.h"

#include "engine/Engine.h"
#include "engine/Render.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "pieces/PlayerInput.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "services/RemoteConfigure.h"
#include "ui/FloatingScore.h"
#include "ui/GUIGameOver.h"
#include "ui/GUILoading.h"
#include "ui/GUIMenu.h"
#include "ui/GUIRating.h"
#include "ui/GUIPausePopup.h"
#include "ui/GUIWaiting.h"
#include "ui/GameSession.h"
#include "ui/PanelScreen.h"
#include "ui/ScreenAspect.h"
#include "ui/ScreenManager.h"
#include "ui/SoundManager.h"

namespace Tolm {

namespace {

void Place(RectTransform* rect, const GameDisplay::HeaderPlacement& placement) {
    if (!rect) return;
    rect->SetAnchoredPosition(placement.position);
    rect->gameObject().SetLocalScale({placement.scale, placement.scale, 1});
}

}  // namespace

// Picks between two fixed sets of positions. An aspect of 0.5 is tall, so the score sits at 362
// under a top banner and at 512 otherwise; 0.5625 is not tall and gives 325 or 475. Below 0.44 the
// second set applies as well, and a banner value other than BANNER_TOP counts as not on top.
GameDisplay::HeaderLayout GameDisplay::HeaderLayoutFor(float aspect, int bannerPosition) {
    const bool top = bannerPosition == BANNER_TOP;
    HeaderLayout layout;
    layout.tall = aspect >= 0.44f && aspect < WIDE_SCREEN_ASPECT;
    if (layout.tall) {
        layout.highScore = {{-120.3f, top ? 470.0f : 630.0f}, 1.05f};
        layout.score = {{0, top ? 362.0f : 512.0f}, 1.05f};
        layout.pauseButton = {{222, top ? 470.0f : 630.0f}, 0.7f};
    } else {
        layout.highScore = {{-114, top ? 425.0f : 575.0f}, 1};
        layout.score = {{0, top ? 325.0f : 475.0f}, 1};
        layout.pauseButton = {{222, top ? 427.0f : 577.0f}, 0.7f};
    }
    return layout;
}

void GameDisplay::Configure() {
    Image* cover = m_References.transitionImage;
    cover->SetColor(Color{0, 0, 0, 0});
    cover->SetEnabled(false);
    m_References.loading->Configure();
    m_References.pausePopup->Configure();
    m_References.waiting->Configure();
    if (m_References.menu) m_References.menu->Configure();
}

void GameDisplay::ConfigureHeaderPositionByScreen() {
    // Without a camera the 9:16 aspect is assumed, which selects the layout that is not tall.
    const float aspect = m_References.camera ? m_References.camera->aspect() : REFERENCE_ASPECT;
    const int banner = PrefsUtils::GetInt(Consts::PREFS_BANNER_ADS_POSITION);
    const HeaderLayout layout = HeaderLayoutFor(aspect, banner);
    Place(m_References.highscoreRect, layout.highScore);
    Place(m_References.scoreRect, layout.score);
    Place(m_References.pauseButtonRect, layout.pauseButton);
}

void GameDisplay::UpdateLoadingProgress(float progress, float duration, std::function<void()> onCompleted) {
    m_References.loading->UpdateProgress(progress, duration, std::move(onCompleted));
}

void GameDisplay::HideLoading() {
    m_References.loading->Hide();
}

void GameDisplay::ShowTransition(float duration, std::function<void()> onCompleted) {
    Image* cover = m_References.transitionImage;
    // A fade still running ends first, so its callback is never lost and its switch-off never
    // lands on this fade.
    Tweens::Kill(&cover->gameObject(), true);
    // The cover has to be enabled before it can be seen fading. The fade starts from the alpha it
    // has now, so a cover that is already partly up does not jump back to clear.
    cover->SetEnabled(true);
    TweenHandle fade = Tweens::ToFloat(
        &cover->gameObject(), [cover] { return cover->alpha(); }, [cover](float a) { cover->SetAlpha(a); }, 1,
        duration);
    if (onCompleted) fade.OnComplete(std::move(onCompleted));
}

void GameDisplay::HideTransition(float duration, std::function<void()> onCompleted) {
    Image* cover = m_References.transitionImage;
    Tweens::Kill(&cover->gameObject(), true);
    Tweens::ToFloat(
        &cover->gameObject(), [cover] { return cover->alpha(); }, [cover](float a) { cover->SetAlpha(a); }, 0,
        duration)
        .OnComplete([cover, onCompleted = std::move(onCompleted)] {
            // The callback runs while the cover is still enabled, though already at alpha 0.
            if (onCompleted) onCompleted();
            cover->SetEnabled(false);
        });
}

// Asks with force, because the manager drops an unforced request while another change is pending.
// A forced request would also push a second entry for the same screen, hence the stack check
// first.
void GameDisplay::ShowPanel(PanelScreen* screen) {
    ScreenMgr::ScreenManager* screens = m_References.screens;
    if (!screens || !screen || screens->IsOnStack(screen)) return;
    screens->ShowScreen(screen, true);
}

void GameDisplay::HidePanel(PanelScreen* screen) {
    if (ScreenMgr::ScreenManager* screens = m_References.screens) screens->Hide(screen);
}

void GameDisplay::ShowWaiting() {
    ShowPanel(m_References.waitingScreen);
}

void GameDisplay::HideWaiting() {
    HidePanel(m_References.waitingScreen);
}

void GameDisplay::ShowGameOver(int currentScore, int highScore, bool isHighScore) {
    if (PanelScreen* screen = m_References.gameOverScreen) {
        GUIGameOver* gameOver = m_References.gameOver;
        // The manager calls this on a later pass, so the scores are captured by value now. It must
        // be set before ShowPanel; if the screen is already on the stack, the new values wait for
        // its next showing.
        screen->show = [gameOver, currentScore, highScore, isHighScore] {
            gameOver->Show(currentScore, highScore, isHighScore);
        };
    }
    ShowPanel(m_References.gameOverScreen);
}

void GameDisplay::HideGameOver() {
    // At once: the caller hides it under the cover, which starts to lift before the next pass.
    m_References.gameOver->Hide();
    HidePanel(m_References.gameOverScreen);
}

bool GameDisplay::isGameOverShown() const {
    return m_References.gameOver && m_References.gameOver->isShown();
}

void GameDisplay::ShowFloatingScore(int score, Vector3 worldPosition, GridElementType type) {
    if (!PrefsUtils::GetBool(Consts::PREFS_SHOW_SCORE_ANIMATION)) return;
    GameObject* instance = engine().pool().Spawn(m_References.floatingScoreTemplate,
                                                 m_References.floatingScoreParent, CACHED_ROOT_POSITION);
    if (!instance) return;
    // A pooled instance starts unrotated, whatever its earlier use left behind.
    instance->SetLocalRotationZ(0);
    if (FloatingScore* floating = instance->GetComponent<FloatingScore>())
        floating->Show(worldPosition, score, type);
}

void GameDisplay::HandleLose() {
    // At once, not at the manager's next pass: a menu opened from the pause popup during the last
    // placement must never show over the game-over screen.
    m_References.pausePopup->Hide();
    // The direct hide above takes the popup away now; this request then takes its screen off the
    // manager's stack, so the popup is not shown again when a screen over it closes. The menu
    // below gets the same two steps.
    HidePanel(m_References.pausePopupScreen);
    if (GUIMenu* menu = m_References.menu) {
        menu->Hide();
        menu->HandleLose();
        HidePanel(m_References.menuScreen);
    }
}

// Does nothing while there is no game or the game has no input.
void GameDisplay::SetTouch(bool canTouch) {
    if (PlayerInput* input = m_Game ? m_Game->input() : nullptr) input->EnableTouch(canTouch);
}

void GameDisplay::ShowPausePopup() {
    // Outside play a popup would stay open under the game-over screen or a starting game.
    if (m_Game && m_Game->state() != GameState::Playing) return;
    SoundManager::Instance()->PlayClick();
    ShowPanel(m_References.pausePopupScreen);
    SetTouch(false);
}

void GameDisplay::Resume() {
    SoundManager::Instance()->PlayClick();
    HidePausePopup();
    SetTouch(true);
}

void GameDisplay::HidePausePopup() {
    HidePanel(m_References.pausePopupScreen);
}

void GameDisplay::OpenMenu() {
    // Pushed over the pause popup, which closes and waits under it on the stack.
    ShowPanel(m_References.menuScreen);
}

void GameDisplay::CloseMenu() {
    ScreenMgr::ScreenManager* screens = m_References.screens;
    // Read before the menu is hidden. A pause popup still on the stack comes back into view when
    // the menu goes, so touch has to stay off until Resume; a menu opened on its own gives touch
    // back here.
    const bool backToPause = screens && screens->IsOnStack(m_References.pausePopupScreen);
    HidePanel(m_References.menuScreen);
    if (!backToPause) SetTouch(true);
}

void GameDisplay::CloseMenuAndPausePopup() {
    // With the menu on top, this only marks it for the next pass, while the popup below it leaves
    // the stack at once. That pass therefore finds no pause popup to bring back. Touch is left as
    // it is.
    HidePanel(m_References.menuScreen);
    HidePanel(m_References.pausePopupScreen);
}

bool GameDisplay::ratingRuleMet() const {
    if (PrefsUtils::GetInt(Consts::PREFS_CLICKED_RATE) == 1) return false;
    const RatingRule& rule = RemoteConfigure::Instance()->ratingRule();
    // Both counts must be reached: with a rule of 3 starts and 5 losses, 4 starts and 4 losses are
    // not enough.
    return PrefsUtils::GetInt(Consts::PREFS_RATING_OPENED_GAME_TIME) >= rule.openGameCount &&
           PrefsUtils::GetInt(Consts::PREFS_RATING_LOSED_GAME_TIME) >= rule.gameOverCount;
}

void GameDisplay::ShowRatingWithDelay(float delay) {
    if (PrefsUtils::GetInt(Consts::PREFS_CLICKED_RATE) == 1) return;
    // These checks avoid starting a pointless wait. The task repeats the ones that can change
    // while it waits.
    if (!m_Rating || m_RatingOffered || !ratingRuleMet()) return;
    StartTask(DoShowRating(delay));
}

Task GameDisplay::DoShowRating(float delay) {
    co_await WaitSeconds(delay);
    // A new game started meanwhile: the moment has passed, and the next game over may offer it.
    if (!isGameOverShown() || m_RatingOffered || !m_Rating) co_return;
    // Set before the prompt shows, so a second delayed task that is still waiting stops at its own
    // check.
    m_RatingOffered = true;
    m_Rating->Show();
}

void GameDisplay::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_References, m_Game, m_Rating, m_RatingOffered);
}

}  // namespace Tolm
