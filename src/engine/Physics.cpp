/*
 * Answers which collider lies under a world point by asking active ones in turn, each testing the
 * point in its own local space.
 */
#include "engine/Physics.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Render.h"

namespace Tolm {

bool BoxCollider2D::OverlapPoint(Vector2 world) const {
    Affine2 toLocal;
    // A transform without an inverse, such as one with zero scale, contains no point.
    if (!WorldAffine(gameObject()).Inverse(toLocal)) return false;
    const Vector2 local = toLocal.Apply(world) - m_Offset;
    // The edges count as inside; the slack absorbs the rounding of the inverse transform.
    const float halfX = std::fabs(m_Size.x) * 0.5f, halfY = std::fabs(m_Size.y) * 0.5f;
    // Relative for large boxes, with a floor for small ones: a half size of 1000 allows 0.01, one
    // of 0.5 allows 0.00001.
    const float slackX = 1e-5f * std::fmax(1.0f, halfX), slackY = 1e-5f * std::fmax(1.0f, halfY);
    return std::fabs(local.x) <= halfX + slackX && std::fabs(local.y) <= halfY + slackY;
}

Collider2D* Physics2D::OverlapPoint(Vector2 world) const {
    const auto& components = m_Engine.components();
    // Backwards, so the newest match is found first.
    for (auto it = components.rbegin(); it != components.rend(); ++it) {
        Component* c = *it;
        if (c->destroyed() || !c->isActiveAndEnabled()) continue;
        if (auto* collider = dynamic_cast<Collider2D*>(c); collider && collider->OverlapPoint(world))
            return collider;
    }
    return nullptr;
}

}  // namespace Tolm
