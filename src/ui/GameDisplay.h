// The heads-up display the game controller drives: loading bar, screen transitions, waiting
// indicator, game-over screen and floating score.
#pragma once
#include <functional>

#include "core/GridTypes.h"
#include "engine/Math.h"
#include "engine/Task.h"
#include "ui/BaseBehaviour.h"

namespace Tolm {

class Button;
class CanvasGroup;
class Image;
class Text;

class GameDisplay final : public BaseBehaviour {
public:
    struct References {
        Image* transition = nullptr;      // full-screen fade
        CanvasGroup* gameOver = nullptr;  // the game-over panel
        Text* gameOverScore = nullptr;
        Text* gameOverHighScore = nullptr;
        CanvasGroup* waiting = nullptr;
    };
    void Configure(const References& references);

    void UpdateLoadingProgress(float value, float duration);
    void HideLoading();
    // Fades the screen out over `duration`, then calls back.
    void ShowTransition(float duration, std::function<void()> onShown);
    void HideTransition(float duration);
    void ShowWaiting();
    void HideWaiting();
    void ShowGameOver(int score, int highScore, bool gotHighScore);
    void HideGameOver();
    bool isGameOverShown() const { return m_GameOverShown; }
    void ShowFloatingScore(int score, Vector3 worldPosition, GridElementType type);
    void HandleLose();

protected:
    void ReleaseReferences() override;

private:
    Task DoFade(float from, float to, float duration, std::function<void()> onDone);

    References m_References;
    bool m_GameOverShown = false;
};

}  // namespace Tolm
