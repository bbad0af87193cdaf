// The game-over screen: counts the final score up, shows the best score and, for a new best,
// shakes the crown.
#pragma once
#include "engine/Task.h"
#include "base/BaseBehaviour.h"

namespace Tolm {

class GameObject;
class Image;
class RectTransform;
class Text;

class GUIGameOver final : public BaseBehaviour {
public:
    static constexpr float COUNT_UP_TICK = 0.02f;
    static constexpr float MAX_COUNT_UP_TIME = 2.0f;

    struct References {
        GameObject* container = nullptr;
        Image* backgroundImage = nullptr;
        Text* currentScoreText = nullptr;
        Text* highScoreText = nullptr;
        RectTransform* crownRect = nullptr;
        GameObject* newBestBadge = nullptr;  // shown with the crown; may be null
    };
    // Scene assembly.
    void SetReferences(const References& references) { m_References = references; }

    void Show(int currentScore, int highScore, bool isHighScore);
    Task DoShow(int currentScore, int highScore, bool isHighScore);
    Task AnimateScore(int score);
    void Hide();
    bool isShown() const;

protected:
    void ReleaseReferences() override;

private:
    void AnimateCrown();

    References m_References;
};

}  // namespace Tolm
