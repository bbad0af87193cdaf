#include "ui/GUIDebug.h"

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/Numbers.h"
#include "engine/Object.h"
#include "engine/Time.h"
#include "engine/Ui.h"
#include "services/GlobalData.h"

namespace Tolm {

namespace {

// The float fields in the order they are written back; a text that does not parse stops the
// write-back of that frame there.
using FloatFieldMember = InputField* GUIDebug::References::*;
struct FloatField {
    FloatFieldMember field;
    float* value;
};
const std::array<FloatField, GUIDebug::FLOAT_FIELD_COUNT> FLOAT_FIELDS = {{
    {&GUIDebug::References::blockMovingSpeedField, &GlobalData::BLOCK_MOVING_SPEED},
    {&GUIDebug::References::blockStartMovingSpeedField, &GlobalData::BLOCK_START_MOVING_SPEED},
    {&GUIDebug::References::blockPlacedMovingSpeedField, &GlobalData::BLOCK_PLACED_MOVING_SPEED},
    {&GUIDebug::References::blockMovingBackSpeedField, &GlobalData::BLOCK_MOVE_BACK_MOVING_SPEED},
    {&GUIDebug::References::blockScaleWhenSelectedField, &GlobalData::BLOCK_SCALE_WHEN_SELECTED},
    {&GUIDebug::References::breakTimeStepField, &GlobalData::BREAK_TIME_STEP},
    {&GUIDebug::References::breakBlockTargetScaleField, &GlobalData::BREAK_BLOCK_TARGET_SCALE},
    {&GUIDebug::References::breakBlockScaleTimeField, &GlobalData::BREAK_BLOCK_SCALE_TIME},
}};

}  // namespace

void GUIDebug::ShowDebug() {
    if (m_References.container) m_References.container->SetActive(true);
}

void GUIDebug::HideDebug() {
    if (m_References.container) m_References.container->SetActive(false);
}

void GUIDebug::SwitchDebug() {
    if (isShown())
        HideDebug();
    else
        ShowDebug();
}

bool GUIDebug::isShown() const {
    return m_References.container && m_References.container->activeSelf();
}

void GUIDebug::Start() {
    if (InputField* field = m_References.timeScaleField) field->SetText(ShortestText(Time::timeScale()));
    for (const FloatField& entry : FLOAT_FIELDS)
        if (InputField* field = m_References.*entry.field) field->SetText(ShortestText(*entry.value));
    if (InputField* field = m_References.limitSpawnBlockAmountField)
        field->SetText(std::to_string(GlobalData::LIMIT_SPAWN_BLOCK_AMOUNT));
    if (Toggle* toggle = m_References.breakEnableFadeOutToggle)
        toggle->SetIsOnWithoutNotify(GlobalData::BREAK_ENABLE_FADE_OUT);
}

void GUIDebug::Update() {
    if (engine().input().keyPressed(Key::Tuning)) SwitchDebug();
}

std::optional<float> GUIDebug::ReadFloat(int index, const InputField* field) {
    Parsed& parsed = m_Parsed[size_t(index)];
    if (!parsed.valid || parsed.text != field->text()) {
        parsed.text = field->text();
        parsed.value = ParseReal<float>(parsed.text);
        parsed.valid = true;
    }
    return parsed.value;
}

void GUIDebug::LateUpdate() {
    for (int k = 0; k < FLOAT_FIELD_COUNT; ++k) {
        const InputField* field = m_References.*FLOAT_FIELDS[size_t(k)].field;
        if (!field) continue;
        const std::optional<float> value = ReadFloat(k, field);
        if (!value) return;
        *FLOAT_FIELDS[size_t(k)].value = *value;
    }
    if (const InputField* field = m_References.limitSpawnBlockAmountField) {
        const std::optional<int> limit = ParseInteger<int>(field->text());
        if (!limit) return;
        GlobalData::LIMIT_SPAWN_BLOCK_AMOUNT = *limit;
    }
    if (const Toggle* toggle = m_References.breakEnableFadeOutToggle)
        GlobalData::BREAK_ENABLE_FADE_OUT = toggle->isOn();
}

void GUIDebug::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_References);
}

}  // namespace Tolm
