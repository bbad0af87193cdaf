// Places its own object per screen shape: the authored position and scale for the band the
// screen's aspect falls in, applied once when the object is created.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/Math.h"
#include "base/BaseBehaviour.h"

namespace Tolm {

class RectTransform;

enum class MultipleScreenType : int32_t {
    SCREEN_3x4 = 0,
    SCREEN_9x16 = 1,
    SCREEN_1080x2280 = 2,
    SCREEN_720x1560 = 3,
    SCREEN_1080x2400 = 4,
};
inline constexpr int MULTIPLE_SCREEN_TYPE_COUNT = 5;

struct SettingByScreenType {
    MultipleScreenType screenType = MultipleScreenType::SCREEN_3x4;
    Vector3 position;
    Vector3 scale;
};

class SettingByMultipleScreen final : public BaseBehaviour {
public:
    // One zero entry per screen type in each list; the scene puts the real values in.
    SettingByMultipleScreen();

    // The band of a width / height aspect; a 3:4 screen counts as 9:16, so SCREEN_3x4 never comes out.
    static MultipleScreenType ScreenTypeForAspect(float aspect);

    // The last entry for the type wins; with none the object goes to its parent's origin at scale 1.
    void SetSettingByScreenType(MultipleScreenType type);
    // Authoring: every entry of the list in use takes the object's current placement.
    void FillCurrentSettings();

    bool isUIObject() const { return m_IsUIObject; }
    void SetIsUIObject(bool isUIObject) { m_IsUIObject = isUIObject; }
    void SetRectTransform(RectTransform* rect) { m_RectTransform = rect; }
    std::vector<SettingByScreenType>& anchoredPositions() { return m_AnchoredPositions; }
    std::vector<SettingByScreenType>& localPositions() { return m_LocalPositions; }

protected:
    void Awake() override;
    void ReleaseReferences() override;

private:
    std::vector<SettingByScreenType>& ActiveList() {
        return m_IsUIObject ? m_AnchoredPositions : m_LocalPositions;
    }
    RectTransform* UiRect();
    GameObject* PositionNode();

    bool m_IsUIObject = false;
    RectTransform* m_RectTransform = nullptr;  // this object's own rectangle
    std::vector<SettingByScreenType> m_AnchoredPositions;
    GameObject* m_PositionNode = nullptr;  // this object, taken on first use
    std::vector<SettingByScreenType> m_LocalPositions;
};

}  // namespace Tolm
