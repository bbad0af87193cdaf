/*
 * Stores the rectangle's anchored position in one of two slots and writes either slot back on
 * request; without a rectangle these calls do nothing.
 */
#include "ui/GUIMovementItem.h"

#include "engine/Object.h"
#include "engine/Ui.h"

namespace Tolm {

// Looked up on first use and then cached, so the methods also work before Awake has run.
RectTransform* GUIMovementItem::rect() {
    if (!m_Rect) m_Rect = gameObject().GetComponent<RectTransform>();
    return m_Rect;
}

void GUIMovementItem::Awake() {
    rect();
}

void GUIMovementItem::SetOriginalAnchorFromCurrentAnchor() {
    if (RectTransform* r = rect()) m_OriginalAnchorPosition = r->anchoredPosition();
}

void GUIMovementItem::SetTargetAnchorFromCurrentAnchor() {
    if (RectTransform* r = rect()) m_TargetAnchorPosition = r->anchoredPosition();
}

void GUIMovementItem::ApplyOriginalAnchorFromCurrentAnchor() {
    if (RectTransform* r = rect()) r->SetAnchoredPosition(m_OriginalAnchorPosition);
}

void GUIMovementItem::ApplyTargetAnchorFromCurrentAnchor() {
    if (RectTransform* r = rect()) r->SetAnchoredPosition(m_TargetAnchorPosition);
}

void GUIMovementItem::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_Rect);
}

}  // namespace Tolm
