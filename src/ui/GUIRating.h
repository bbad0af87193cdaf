// The rating prompt: a panel that drops in from the top with a cup, a row of stars and a like
// button that opens the app's store page.
#pragma once
#include <functional>

#include "base/BaseBehaviour.h"
#include "engine/Task.h"
#include "engine/Tween.h"

namespace Tolm {

class GameObject;
class Image;
class PanelScreen;
class PlayerInput;
class RectTransform;

class GUIRating final : public BaseBehaviour {
public:
    static constexpr const char* LIKE_BUTTON_SEQUENCE_ID = "rating_like_button_sequence";
    static constexpr const char* STORE_PAGE_PREFIX = "market://details?id=";
    static constexpr float HIDDEN_Y = 1200;
    static constexpr float SHADOW_ALPHA = 0.75f;

    struct References {
        RectTransform* containerRectTrans = nullptr;
        Image* shadowImage = nullptr;
        RectTransform* likeButtonRectTrans = nullptr;
        RectTransform* starContainerRectTrans = nullptr;
        RectTransform* cupRectTrans = nullptr;
        GameObject* container = nullptr;
        PlayerInput* input = nullptr;
        // Tells the game that the next focus gain is a return from the store.
        std::function<void()> onOpeningStore;
        // The prompt's screen on the manager; null: shown on its own.
        PanelScreen* screen = nullptr;
    };
    void SetReferences(References references);

    // The hidden pose.
    void Configure();
    // Blocks the board and plays the entrance (through the screen manager when there is one).
    void Show();
    void HandleShowedCompletely();
    // Plays the exit and gives the board back its touches.
    void Hide();
    void OpenRate();

    bool isShown() const { return m_Shown; }
    const References& references() const { return m_References; }

protected:
    void Start() override;
    void ReleaseReferences() override;

private:
    void PlayEntrance();
    void PlayExit(std::function<void()> hidden);
    // An entrance cut short by a hide still ends, for the counters, when it would have ended.
    Task DoFinishEntrance(float seconds);

    References m_References;
    bool m_Shown = false;
    // What the board's touches were before the prompt blocked them: at a game over they stay off.
    bool m_TouchBeforeShow = true;
    SequenceHandle m_Entrance;
};

}  // namespace Tolm
