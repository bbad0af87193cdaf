#include "ui/MultipleResolutionCamera.h"

#include <cmath>

#include "engine/Logger.h"
#include "engine/Object.h"
#include "engine/Render.h"

namespace Tolm {

namespace {

constexpr float WIDE_ASPECT = 0.6f;
constexpr float REFERENCE_ASPECT = 0.5625f;
constexpr float FULL_WIDTH_ASPECT = 0.55f;
constexpr float FULL_VIEW_WIDTH = 11.81f;
constexpr float NARROW_VIEW_WIDTH = 11.0f;

}  // namespace

float MultipleResolutionCamera::HalfHeightForAspect(float aspect) {
    if (aspect >= WIDE_ASPECT) aspect = REFERENCE_ASPECT;
    const float width = aspect >= FULL_WIDTH_ASPECT ? FULL_VIEW_WIDTH : NARROW_VIEW_WIDTH;
    return width / aspect * 0.5f;
}

void MultipleResolutionCamera::Awake() {
    if (!m_Camera) m_Camera = gameObject().GetComponent<Camera>();
    if (!m_Camera) {
        Logger::LogError("MultipleResolutionCamera: no camera on " + gameObject().name() +
                         "; view size left as is");
        return;
    }
    const float aspect = m_Camera->aspect();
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
