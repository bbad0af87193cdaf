// The tuning panel: text fields and a toggle that show the tuning values of GlobalData and write
// whatever they hold back into them every frame, so piece movement, line-clear timing and the
// spawn limit can be tuned while playing. Opened on the desktop by the tuning key.
#pragma once
#include <array>
#include <optional>
#include <string>

#include "base/BaseBehaviour.h"

namespace Tolm {

class GameObject;
class InputField;
class Toggle;

class GUIDebug final : public BaseBehaviour {
public:
    static constexpr int FLOAT_FIELD_COUNT = 8;

    struct References {
        GameObject* container = nullptr;
        InputField* timeScaleField = nullptr;  // shown, never read back
        InputField* blockMovingSpeedField = nullptr;
        InputField* blockStartMovingSpeedField = nullptr;
        InputField* blockPlacedMovingSpeedField = nullptr;
        InputField* blockMovingBackSpeedField = nullptr;
        InputField* blockScaleWhenSelectedField = nullptr;
        InputField* breakTimeStepField = nullptr;
        InputField* breakBlockTargetScaleField = nullptr;
        InputField* breakBlockScaleTimeField = nullptr;
        InputField* limitSpawnBlockAmountField = nullptr;
        Toggle* breakEnableFadeOutToggle = nullptr;
    };
    // Scene assembly.
    void SetReferences(const References& references) { m_References = references; }

    void ShowDebug();
    void HideDebug();
    // The tuning key and its control: open when closed, closed when open.
    void SwitchDebug();
    bool isShown() const;

protected:
    // Fills the controls.
    void Start() override;
    void Update() override;
    // Writes the controls back, after every per-frame update.
    void LateUpdate() override;
    void ReleaseReferences() override;

private:
    // The last text read from each float field and what it parsed as, so an unchanged text is
    // not parsed again; the value is stored every frame all the same.
    struct Parsed {
        std::string text;
        std::optional<float> value;
        bool valid = false;
    };
    std::optional<float> ReadFloat(int index, const InputField* field);

    References m_References;
    std::array<Parsed, FLOAT_FIELD_COUNT> m_Parsed;
};

}  // namespace Tolm
