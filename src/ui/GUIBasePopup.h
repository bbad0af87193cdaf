// A managed popup that slides its content in and out over a dimming shadow.
#pragma once
#include "engine/Ease.h"
#include "engine/Math.h"
#include "ui/ScreenManager.h"

namespace Tolm {
class Image;
class RectTransform;
}  // namespace Tolm

namespace Tolm::ScreenMgr {

struct PopupAnimationConfigures {
    Vector2 startPos{0, 1200};
    Vector2 endPos{0, 0};
    Ease animInEase = Ease::OutSine;
    Ease animOutEase = Ease::InSine;
    float animInTime = 0.7f;
    float animOutTime = 0.25f;
};

class GUIBasePopup : public BaseScreen {
public:
    RectTransform* popupContent = nullptr;
    PopupAnimationConfigures configures;
    // When not set, the image on the popup's own object dims the game behind it.
    Image* m_backgroundShadow = nullptr;
    float m_normalShadowAlpha = 1;

    void OnAnimationInEnd() override;
    void OnAnimationOutEnd() override;

protected:
    void OnAnimationIn() override;
    void OnAnimationOut() override;
};

}  // namespace Tolm::ScreenMgr
