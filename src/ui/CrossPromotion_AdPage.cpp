/*
 * Shows one advertised app's picture and opens its store link on a press. Init supplies the
 * picture, the link and the controller; a press then asks that controller whether the pager is
 * being swiped, and tells it a store is opening before the link goes out.
 */
#include "ui/CrossPromotion_AdPage.h"

#include "engine/Engine.h"
#include "engine/Links.h"
#include "engine/Services.h"
#include "engine/Ui.h"
#include "ui/CrossPromotionController.h"

namespace Tolm {

void CrossPromotion_AdPage::SetReferences(RectTransform* rectTransform, Image* renderer) {
    _rectTransform = rectTransform;
    _renderer = renderer;
}

void CrossPromotion_AdPage::Init(CrossPromotionController* manager, SpritePtr sprite, std::string storeUrl) {
    _manager = manager ? manager->HandleAs<CrossPromotionController>() : Handle<CrossPromotionController>();
    _storeUrl = std::move(storeUrl);
    if (sprite && sprite->pixelRect.width > 0 && _rectTransform) {
        const float width = _rectTransform->sizeDelta().x;
        // The width stays and the height follows the picture's shape: a page 600 wide with a 300
        // by 200 picture becomes 600 / 300 * 200 = 400 high. The check on the picture's width
        // keeps the division from zero.
        _rectTransform->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical,
                                                  width / sprite->pixelRect.width * sprite->pixelRect.height);
    }
    if (_renderer) _renderer->SetSprite(std::move(sprite));
}

void CrossPromotion_AdPage::OnAdPressed() {
    if (_storeUrl.empty()) return;
    CrossPromotionController* manager = _manager.get();
    // A finger swiping to the next page lifts over this one: that is not a press.
    if (manager && manager->isSwipingPages()) return;
    if (manager) manager->_isOpeningStore = true;
    if (LinkOpener* links = engine().services().links) links->OpenUrl(_storeUrl);
}

void CrossPromotion_AdPage::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(_rectTransform, _renderer, _storeUrl, _manager);
}

}  // namespace Tolm
