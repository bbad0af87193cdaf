/*
 * Lets tuning values in GlobalData be edited in text fields while the game runs. Start fills the
 * fields from the current values; an edit only raises m_FieldsChanged, and the next LateUpdate
 * parses the texts once into m_WriteBack. LateUpdate then copies that cached result to the globals
 * each frame, so unchanged text is not parsed again and a value that other code has changed is set
 * back. Showing or hiding the panel is separate: LateUpdate does not check it.
 */
#include "ui/GUIDebug.h"

#include "engine/Engine.h"
#include "engine/FrameCode.h"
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

void GUIDebug::SetReferences(const References& references) {
    m_References = references;
    // Makes the next LateUpdate read the new fields even if nobody has edited them.
    m_FieldsChanged = true;
    // The fields keep this callback, so it goes through a handle and does nothing once the panel
    // is gone.
    auto changed = [panel = HandleAs<GUIDebug>()](const std::string&) {
        if (panel) panel->m_FieldsChanged = true;
    };
    for (const FloatField& entry : FLOAT_FIELDS)
        if (InputField* field = m_References.*entry.field) field->onValueChanged = changed;
    if (InputField* field = m_References.limitSpawnBlockAmountField) field->onValueChanged = changed;
}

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

TOLM_FRAME_CODE void GUIDebug::Update() {
    if (engine().input().keyPressed(Key::Tuning)) SwitchDebug();
}

// Parses in table order and stops at the first bad text. If the first two fields are good and the
// third is bad, count is 2 and complete is false: those two are still written, while the later
// floats, the limit and the toggle's value are held back. A field that is not set is skipped and
// stops nothing.
void GUIDebug::ReadFields() {
    m_FieldsChanged = false;
    m_WriteBack = {};
    for (const FloatField& entry : FLOAT_FIELDS) {
        const InputField* field = m_References.*entry.field;
        if (!field) continue;
        const std::optional<float> value = ParseReal<float>(field->text());
        if (!value) {
            m_WriteBack.complete = false;
            return;
        }
        m_WriteBack.targets[size_t(m_WriteBack.count)] = entry.value;
        m_WriteBack.values[size_t(m_WriteBack.count)] = *value;
        ++m_WriteBack.count;
    }
    if (const InputField* field = m_References.limitSpawnBlockAmountField) {
        m_WriteBack.hasLimit = true;
        m_WriteBack.limit = ParseInteger<int>(field->text());
    }
}

TOLM_FRAME_CODE void GUIDebug::LateUpdate() {
    if (m_FieldsChanged) ReadFields();
    for (int k = 0; k < m_WriteBack.count; ++k)
        *m_WriteBack.targets[size_t(k)] = m_WriteBack.values[size_t(k)];
    if (!m_WriteBack.complete) return;
    if (m_WriteBack.hasLimit) {
        // A limit that does not parse also holds back the toggle below; a limit field that is not
        // set does not.
        if (!m_WriteBack.limit) return;
        GlobalData::LIMIT_SPAWN_BLOCK_AMOUNT = *m_WriteBack.limit;
    }
    // Read straight from the toggle each frame, so a change to it needs no m_FieldsChanged.
    if (const Toggle* toggle = m_References.breakEnableFadeOutToggle)
        GlobalData::BREAK_ENABLE_FADE_OUT = toggle->isOn();
}

void GUIDebug::ReleaseReferences() {
    BaseBehaviour::ReleaseReferences();
    ReleaseFields(m_References, m_WriteBack, m_FieldsChanged);
}

}  // namespace Tolm
