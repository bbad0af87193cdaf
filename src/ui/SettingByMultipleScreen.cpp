/*
 * Turns the width / height aspect into a band once, in Awake, then finds that band's entry and
 * writes its position and scale. The UI flag picks both the list and the target: an anchored
 * position on the rectangle for UI objects, a local position on the game object otherwise. Both
 * targets are looked up on first use and kept until the references are released.
 */
#include "ui/SettingByMultipleScreen.h"

#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "ui/ScreenAspect.h"

namespace Tolm {

namespace {

// The scale starts at zero too, unlike the scale of one used when no entry matches, so an entry
// left unfilled shrinks the object to nothing.
std::vector<SettingByScreenType> OneZeroEntryPerType() {
    std::vector<SettingByScreenType> list;
    for (int type = 0; type < MULTIPLE_SCREEN_TYPE_COUNT; ++type)
        list.push_back({MultipleScreenType(type), Vector3{0, 0, 0}, Vector3{0, 0, 0}});
    return list;
}

// A screen height of zero gives 1 instead of a division by zero.
float MainAspect(Engine& engine) {
    if (const Camera* camera = Camera::main()) return camera->aspect();
    const Screen& screen = engine.screen();
    return screen.height > 0 ? float(screen.width) / float(screen.height) : 1.0f;
}

}  // namespace

SettingByMultipleScreen::SettingByMultipleScreen()
    : m_AnchoredPositions(OneZeroEntryPerType()), m_LocalPositions(OneZeroEntryPerType()) {}

MultipleScreenType SettingByMultipleScreen::ScreenTypeForAspect(float aspect) {
    if (aspect >= WIDE_SCREEN_ASPECT) return MultipleScreenType::SCREEN_9x16;
    // Limits fall from wide to narrow and the first one reached wins, so their order matters.
    // Below the wide limit, 1080 / 2280 = 0.474 passes 0.47, 720 / 1560 = 0.462 passes 0.46, and
    // 1080 / 2400 = 0.45 drops to the last band.
    if (aspect >= 0.47f) return MultipleScreenType::SCREEN_1080x2280;
    if (aspect >= 0.46f) return MultipleScreenType::SCREEN_720x1560;
    return MultipleScreenType::SCREEN_1080x2400;
}

void SettingByMultipleScreen::Awake() {
    SetSettingByScreenType(ScreenTypeForAspect(MainAspect(engine())));
}

void SettingByMultipleScreen::SetSettingByScreenType(MultipleScreenType type) {
    Vector3 position{0, 0, 0};
    Vector3 scale = Vector3::one();
    for (const SettingByScreenType& entry : ActiveList())
        if (entry.screenType == type) {
            position = entry.position;
            scale = entry.scale;
        }
    if (m_IsUIObject) {
        if (RectTransform* rect = UiRect()) {
            rect->SetAnchoredPosition({position.x, position.y});
            rect->gameObject().SetLocalScale(scale);
        }
        // A UI object without a rectangle stays where it is; it does not fall back to the local
        // position.
        return;
    }
    GameObject* node = PositionNode();
    node->SetLocalPosition(position);
    node->SetLocalScale(scale);
}

void SettingByMultipleScreen::FillCurrentSettings() {
    if (m_IsUIObject) {
        RectTransform* rect = UiRect();
        if (!rect) return;
        for (SettingByScreenType& entry : m_AnchoredPositions) {
            entry.position = Vector3(rect->anchoredPosition());
            entry.scale = rect->gameObject().localScale();
        }
        return;
    }
    GameObject* node = PositionNode();
    for (SettingByScreenType& entry : m_LocalPositions) {
        entry.position = node->localPosition();
        entry.scale = node->localScale();
    }
}

RectTransform* SettingByMultipleScreen::UiRect() {
    if (!m_RectTransform) m_RectTransform = gameObject().GetComponent<RectTransform>();
    return m_RectTransform;
}

GameObject* SettingByMultipleScreen::PositionNode() {
    if (!m_PositionNode) m_PositionNode = &gameObject();
    return m_PositionNode;
}

void SettingByMultipleScreen::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_RectTransform, m_AnchoredPositions, m_PositionNode, m_LocalPositions);
}

}  // namespace Tolm
