// The points of a line clear rising and falling as a short text near the cleared cells; it
// returns itself to the object pool at the end.
#pragma once
#include "core/GridTypes.h"
#include "engine/Math.h"
#include "base/BaseBehaviour.h"

namespace Tolm {

class TextMesh;

class FloatingScore final : public BaseBehaviour {
public:
    static constexpr const char* SHOW_SEQUENCE_ID = "floating_score_show_sequence";
    static constexpr float RISE_AND_FALL_TIME = 0.8f;
    static constexpr float FALL_DISTANCE = 5.0f;
    const Vector3 CACHED_ROOT_POSITION{1000, 1000, 0};

    // Scene assembly: the world text that shows the points.
    void SetReferences(TextMesh* scoreText) { m_ScoreText = scoreText; }
    TextMesh* scoreText() const { return m_ScoreText; }

    // The type does not change the look: the template's colour is used.
    void Show(Vector3 position, int score, GridElementType type);
    void HandleShowCompleted();

protected:
    void OnDestroy() override;
    void ReleaseReferences() override;

private:
    TextMesh* m_ScoreText = nullptr;
};

}  // namespace Tolm
