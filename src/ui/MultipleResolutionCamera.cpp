/*
 * Sets the orthographic size once, in Awake, from the camera's aspect, and leaves it alone when
 * there is no camera or no usable aspect.
 */
#include "ui/MultipleResolutionCamera.h"

#include <cmath>

#include "engine/Logger.h"
#include "engine/Object.h"
#include "engine/Render.h"

namespace Tolm {

namespace {}  // namespace

void MultipleResolutionCamera::Awake() {
    if (!m_Camera) m_Camera = gameObject().GetComponent<Camera>();
    if (!m_Camera) {
        Logger::LogError("MultipleResolutionCamera: no camera on " + gameObject().name() +
                         "; view size left as is");
        return;
    }
    const float aspect = m_Camera->aspect();
    // Written as a negation so that NaN, which fails every comparison, is rejected along with zero
    // and negative values.
    if (!(aspect > 0) || !std::isfinite(aspect)) {
        Logger::LogError("MultipleResolutionCamera: the screen has no usable aspect; view size left as is");
        return;
    }
    m_Camera->SetOrthographicSize(HalfHeightForAspect(aspect));
}

void MultipleResolutionCamera::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_Camera);
}

}  // namespace Tolm
