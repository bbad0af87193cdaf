// One page of the cross-promotion pager: another app's picture, opening its store link when pressed.
#pragma once
#include <string>

#include "base/BaseBehaviour.h"
#include "engine/Handle.h"
#include "engine/Render.h"

namespace Tolm {

class CrossPromotionController;
class Image;
class RectTransform;

class CrossPromotion_AdPage final : public BaseBehaviour {
public:
    // Scene assembly: the page's rectangle and the image that shows the picture.
    void SetReferences(RectTransform* rectTransform, Image* renderer);

    // Remembers the controller and the link, sizes the page to the picture's shape and shows it.
    void Init(CrossPromotionController* manager, SpritePtr sprite, std::string storeUrl);
    // Bound to the page's press; an empty link makes the page inert.
    void OnAdPressed();

    const std::string& storeUrl() const { return _storeUrl; }

protected:
    void ReleaseReferences() override;

private:
    RectTransform* _rectTransform = nullptr;
    Image* _renderer = nullptr;
    std::string _storeUrl;
    Handle<CrossPromotionController> _manager;
};

}  // namespace Tolm
