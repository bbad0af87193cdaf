/*
 * Shows, hides and previews the pause popup, and starts new games in a chosen art set. The popup
 * is parked off to the side rather than switched off: Show moves it to the centre and fades it in,
 * and Hide fades it out and parks it when the fade ends. Both first finish any fade still running,
 * so two never work on the same image or group. ReplayWithArtSet is a free function because the
 * menu uses it too.
 */
#include "ui/GUIPausePopup.h"

#include "engine/Engine.h"
#include "engine/Tween.h"
#include "engine/Ui.h"
#include "pieces/PlayerInput.h"
#include "services/Consts.h"
#include "services/PrefsUtils.h"
#include "ui/GUIMenu.h"
#include "ui/GameDisplay.h"
#include "ui/GameSession.h"
#include "ui/SoundManager.h"

namespace Tolm {

namespace {

// The image's object is the tween's target, which is how FinishFades finds the fade; FadeGroup
// does the same with the group's object.
TweenHandle FadeImage(Image* image, float to, float duration) {
    return Tweens::ToFloat(
        &image->gameObject(), [image] { return image->alpha(); }, [image](float a) { image->SetAlpha(a); },
        to, duration);
}

TweenHandle FadeGroup(CanvasGroup* group, float to, float duration) {
    return Tweens::ToFloat(
        &group->gameObject(), [group] { return group->alpha(); }, [group](float a) { group->SetAlpha(a); },
        to, duration);
}

}  // namespace

bool ReplayWithArtSet(GameSession* game, GridElementSettingVer version, PreloadGameType type) {
    if (!game) return false;
    // Kept for the refusal below: the new art set has to be in place before Replay is called, so
    // it must be undone if no game starts.
    const GridElementSettingVer previous = game->gridElementSettingVer();
    game->SetGridElementSettingVer(version);
    SoundManager::Instance()->PlayClick();
    if (!game->Replay(type)) {
        game->SetGridElementSettingVer(previous);
        // A new game already on its way turns touches on when it is ready; the tutorial does not.
        if (game->state() != GameState::Replaying)
            if (PlayerInput* input = game->input()) input->EnableTouch(true);
        return false;
    }
    // Stored only once the game has started, so a refused choice does not carry over to the next
    // launch.
    PrefsUtils::SetInt(Consts::PREFS_DIAMOND_BLOCK_TYPE, int(version));
    PrefsUtils::Save();
    return true;
}

void GUIPausePopup::Configure() {
    m_References.shadowImage->SetEnabled(false);
    m_References.containerRect->SetAnchoredPosition(PARKED_POSITION);
    m_Shown = false;
    ShowSoundState();
}

// A fade still running ends at once, callbacks included, so a late end of a hide cannot park a
// popup shown meanwhile.
void GUIPausePopup::FinishFades() {
    Tweens::Kill(&m_References.shadowImage->gameObject(), true);
    Tweens::Kill(&m_References.containerCanvasGroup->gameObject(), true);
}

void GUIPausePopup::Show() {
    // Must come before the placing below: finishing a hide parks the container and switches the
    // shadow off, which would otherwise undo this show.
    FinishFades();
    Image* shadow = m_References.shadowImage;
    shadow->SetColor(Color{0, 0, 0, 0});
    shadow->SetEnabled(true);
    FadeImage(shadow, SHADOW_ALPHA, 0.3f);
    m_References.containerCanvasGroup->SetAlpha(0);
    m_References.containerRect->SetAnchoredPosition({0, 0});
    FadeGroup(m_References.containerCanvasGroup, 1, 0.5f);
    m_Shown = true;
    ShowSoundState();
}

void GUIPausePopup::Hide(std::function<void()> onCompleted) {
    // If another hide is still fading, its callback runs here, before this one begins.
    FinishFades();
    m_Shown = false;
    FadeImage(m_References.shadowImage, 0, 0.3f);
    Image* shadow = m_References.shadowImage;
    RectTransform* container = m_References.containerRect;
    // The parking and the caller's callback hang on the group's fade, which lasts as long as the
    // shadow's 0.3 seconds.
    FadeGroup(m_References.containerCanvasGroup, 0, 0.3f)
        .OnComplete([shadow, container, onCompleted = std::move(onCompleted)] {
            shadow->SetEnabled(false);
            container->SetAnchoredPosition(PARKED_POSITION);
            if (onCompleted) onCompleted();
        });
}

DrawList GUIPausePopup::ItemsWhenShown() {
    DrawList shown;
    Image* shadow = m_References.shadowImage;
    RectTransform* container = m_References.containerRect;
    CanvasGroup* group = m_References.containerCanvasGroup;
    // An enabled shadow with m_Shown false means a hide is still fading, and the current frame
    // then already holds parts of the popup.
    if (m_Shown || !shadow || !container || !group || shadow->enabled()) return shown;
    Engine& engine = this->engine();
    DrawList now;
    engine.BuildDrawList(now);
    // The popup switched on, placed and faded in as showing it leaves it, for one build; then put
    // back exactly as it was.
    GameObject& popup = gameObject();
    GameObject& object = container->gameObject();
    // The popup's own switch, the container's position and the group's alpha are the three things
    // changed below, so each is saved first.
    const bool active = popup.activeSelf();
    const Vector3 parked = object.localPosition();
    const float alpha = group->alpha();
    popup.SetActive(true);
    container->SetAnchoredPosition({0, 0});
    group->SetAlpha(1);
    engine.BuildDrawList(shown);
    group->SetAlpha(alpha);
    object.SetLocalPosition(parked);
    popup.SetActive(active);
    std::vector<DrawItem>& items = shown.items;
    // Cuts the common start and the common end off the two lists. With A B C now and A B P Q C
    // when shown, first stops at 2 and end at 4, which leaves P Q.
    size_t first = 0, end = items.size(), endNow = now.items.size();
    while (first < end && first < endNow && items[first] == now.items[first]) ++first;
    while (end > first && endNow > first && items[end - 1] == now.items[endNow - 1]) --end, --endNow;
    // The tail goes first, since erasing the head would shift the index held in end.
    items.erase(items.begin() + std::ptrdiff_t(end), items.end());
    items.erase(items.begin(), items.begin() + std::ptrdiff_t(first));
    return shown;
}

void GUIPausePopup::ShowSoundState() {
    const bool on = SoundManager::Instance()->IsSoundOn();
    m_References.soundImage->SetSprite(on ? m_References.soundOnSprite : m_References.soundOffSprite);
}

void GUIPausePopup::SwitchSound() {
    SoundManager* sound = SoundManager::Instance();
    sound->PlayClick();
    sound->SwitchSound();
    ShowSoundState();
}

void GUIPausePopup::Resume() {
    m_References.display->Resume();
}

void GUIPausePopup::ReplayWithArtSet(GridElementSettingVer version) {
    // The popup closes first; touches come back with the new game, or at once if there is none.
    m_References.display->HidePausePopup();
    // The qualified name picks the free function; unqualified, the call would find this method.
    Tolm::ReplayWithArtSet(m_Game.get(), version, PreloadGameType::NONE);
}

void GUIPausePopup::OpenMenu() {
    if (!m_References.menu) return;
    SoundManager::Instance()->PlayClick();
    m_References.display->OpenMenu();
}

void GUIPausePopup::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_References, m_Game, m_Shown);
}

}  // namespace Tolm
