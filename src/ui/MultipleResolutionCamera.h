// Keeps the world view a fixed width across phone shapes by sizing the orthographic camera.
#pragma once
#include "base/BaseBehaviour.h"
#include "ui/ScreenAspect.h"

namespace Tolm {

class Camera;

class MultipleResolutionCamera final : public BaseBehaviour {
public:
    // The half-height that shows 11.81 units across from aspect 0.55 up, 11 below it; screens
    // wider than 0.6 keep the 9:16 half-height and simply see more at the sides.
    static constexpr float HalfHeightForAspect(float aspect) {
        if (aspect >= 0.6f) aspect = REFERENCE_ASPECT;
        return (aspect >= WIDE_SCREEN_ASPECT ? 11.81f : 11.0f) / aspect * 0.5f;
    }

    // The camera to size; left empty, the camera on the same object is used.
    void SetCamera(Camera* camera) { m_Camera = camera; }

protected:
    void Awake() override;
    void ReleaseReferences() override;

private:
    Camera* m_Camera = nullptr;  // on this object, so it lives as long as this component
};

}  // namespace Tolm
