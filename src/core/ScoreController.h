// The current and best score: shown in the header, kept in the preference store across runs.
#pragma once
#include "base/BaseBehaviour.h"
#include "engine/Handle.h"

namespace Tolm {

class PendingClear;
class Text;

class ScoreController final : public BaseBehaviour {
public:
    void Configure(Text* currentScoreText, Text* highScoreText);
    // Scene assembly: the bonus of lines still clearing is saved with the score. None: no bonus.
    void SetPendingClear(Handle<const PendingClear> pending) { m_PendingClear = std::move(pending); }

    int currentScore() const { return m_CurrentScore; }
    int highScore() const { return m_HighScore; }
    bool gotHighScore() const { return m_GotHighScore; }

    void LoadSavedData();
    void AddScore(int bonusScore);
    static int GetScoreByBrokenRowColCount(int brokenRowColCount);
    void Reset();
    void HandleLose();
    void UpdateGUI();

protected:
    // Saves in every game state, whatever the game controller is doing.
    void OnApplicationFocus(bool hasFocus) override;
    void ReleaseReferences() override;

private:
    Text* m_CurrentScoreText = nullptr;  // header texts of the same scene
    Text* m_HighScoreText = nullptr;
    Handle<const PendingClear> m_PendingClear;
    int m_CurrentScore = 0;
    int m_HighScore = 0;
    bool m_GotHighScore = false;
    bool m_Loaded = false;  // the stored scores have been read
};

}  // namespace Tolm
