// The tuning panel: text fields and a toggle that show the tuning values of GlobalData and write
// whatever they hold back into them every frame, so piece movement, line-clear timing and the
// spawn limit can be tuned while playing. Opened on the desktop by the tuning key.
#pragma once
#include <array>
#include <optional>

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
    void SetReferences(const References& references);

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
    // What the fields hold, parsed again only after one of them changed (each field tells the
    // panel); the values are stored every frame all the same.
    struct WriteBack {
        std::array<float*, FLOAT_FIELD_COUNT> targets{};
        std::array<float, FLOAT_FIELD_COUNT> values{};
        int count = 0;         // the floats stored, in order
        bool complete = true;  // no float field failed to parse, so what follows is stored too
        bool hasLimit = false;
        std::optional<int> limit;
    };
    void ReadFields();

    References m_References;
    WriteBack m_WriteBack;
    bool m_FieldsChanged = true;
};

}  // namespace Tolm
