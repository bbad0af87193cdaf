// Authoring aid: remembers two anchored positions of a UI rectangle and moves it to either.
#pragma once
#include "engine/Math.h"
#include "base/BaseBehaviour.h"

namespace Tolm {

class RectTransform;

class GUIMovementItem final : public BaseBehaviour {
public:
    void SetOriginalAnchorFromCurrentAnchor();
    void SetTargetAnchorFromCurrentAnchor();
    void ApplyOriginalAnchorFromCurrentAnchor();
    void ApplyTargetAnchorFromCurrentAnchor();
    Vector2 originalAnchorPosition() const { return m_OriginalAnchorPosition; }
    Vector2 targetAnchorPosition() const { return m_TargetAnchorPosition; }

protected:
    void Awake() override;
    void ReleaseReferences() override;

private:
    RectTransform* rect();

    RectTransform* m_Rect = nullptr;  // on this object
    Vector2 m_OriginalAnchorPosition;
    Vector2 m_TargetAnchorPosition;
};

}  // namespace Tolm
