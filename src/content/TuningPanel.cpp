/*
 * Builds the tuning panel's objects in code and hands the finished set of references to GUIDebug.
 * A screen canvas gets a framed body with one row per value; each input field is kept both in the
 * references and in TuningFieldLook, which recolours the focused one in its late update. GUIDebug
 * and TuningFieldLook sit on the canvas object, not on the body, so hiding the body does not
 * switch them off. The references are set before the body is hidden, and the panel starts closed.
 */
#include "content/TuningPanel.h"

#include <string>
#include <vector>

#include "content/Hud.h"
#include "content/HudWidgets.h"
#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Render.h"
#include "engine/Ui.h"
#include "ui/CanvasResize.h"
#include "ui/GUIDebug.h"

namespace Tolm {

namespace {

// Above the panels and the menu, below the loading screen and the fade.
constexpr int TUNING_ORDER = 290;
// Also the distance between rows: rows 0 to 10 have their centres from 270 down to 270 - 62 * 10 =
// -350, which keeps the last one inside the 800-high body when it is placed from the centre.
constexpr float ROW_HEIGHT = 62;
constexpr Vector2 FIELD_SIZE{250, 50};
const Color FOCUSED_FIELD = Color::Rgb(70, 92, 150);

// Marks the field being typed into; while the panel is hidden nothing of it is seen, and the
// first frame it shows again marks the fields before anything is drawn.
class TuningFieldLook final : public Component {
public:
    struct Field {
        InputField* field;
        Image* box;  // on the field's own object
    };
    std::vector<Field> fields;
    GameObject* panel = nullptr;

protected:
    TOLM_FRAME_CODE void LateUpdate() override {
        if (panel && !panel->activeInHierarchy()) return;
        for (const Field& entry : fields) {
            const Color wanted = entry.field->isFocused() ? FOCUSED_FIELD : HudStyle::CONTROL;
            // Sets the colour only when it differs, so a frame without a focus change touches no
            // image.
            if (!(entry.box->color() == wanted)) entry.box->SetColor(wanted);
        }
    }
};

// The input field lives on the box's own object and shows its text in a label 24 units narrower
// than the box, which leaves 12 units free on each side. Both pointers go back, so the caller can
// wire the field and the look can tint the box.
TuningFieldLook::Field AddField(GameObject* row, const std::string& name) {
    Image* box = AddPanel(row, name, {185, 0}, FIELD_SIZE, 12, HudStyle::CONTROL);
    auto* field = box->gameObject().AddComponent<InputField>();
    field->SetTextComponent(AddLabel(&box->gameObject(), name + "Text", "", {0, 0},
                                     {FIELD_SIZE.x - 24, FIELD_SIZE.y}, 30, HudStyle::TEXT, false,
                                     TextAlign::MiddleLeft));
    return {field, box};
}

// Label and field share a row without overlap: around the row's centre the label spans -310 to 40
// and AddField's box 60 to 310.
GameObject* AddRow(GameObject* panel, int index, const std::string& label) {
    const float y = 270 - ROW_HEIGHT * float(index);
    GameObject* row = &AddRect(panel, label + " row", {0, y}, {640, ROW_HEIGHT})->gameObject();
    AddLabel(row, label + " label", label, {-135, 0}, {350, FIELD_SIZE.y}, 28, HudStyle::SUBTLE, false,
             TextAlign::MiddleLeft);
    return row;
}

}  // namespace

GUIDebug* BuildTuningPanel(Engine& engine) {
    Canvas* canvas = AddScreenCanvas(engine, "Tuning", TUNING_ORDER);
    GameObject* object = &canvas->gameObject();
    auto* panel = object->AddComponent<GUIDebug>();
    auto* look = object->AddComponent<TuningFieldLook>();
    GUIDebug::References refs;

    // Not drawn and out of the finger's reach: the tuning key and scripts press it.
    auto* opener = AddRect(object, "TuningButton", {0, 0}, {0, 0})->gameObject().AddComponent<Button>();
    opener->onClick = Bind(panel, &GUIDebug::SwitchDebug);

    refs.container = &AddFramedPanel(object, "TuningPanel", {0, 190}, {680, 800}, 30)->gameObject();
    GameObject* body = refs.container;
    look->panel = body;
    AddLabel(body, "TuningTitle", "TUNING", {-130, 350}, {360, 60}, 40, HudStyle::TEXT, true,
             TextAlign::MiddleLeft);
    AddIconButton(body, "TuningCloseButton", HudIcon::Close, "", {280, 350}, {64, 64}, HudStyle::CONTROL,
                  Bind(panel, &GUIDebug::HideDebug));

    struct Entry {
        const char* name;
        const char* label;
        // A pointer to member, so the loop below can store each field in its own slot of the
        // references without a branch per name.
        InputField* GUIDebug::References::*field;
    };
    const Entry fields[] = {
        {"TimeScaleField", "Time scale (shown only)", &GUIDebug::References::timeScaleField},
        {"BlockMovingSpeedField", "Moving speed", &GUIDebug::References::blockMovingSpeedField},
        {"BlockStartMovingSpeedField", "Start moving speed",
         &GUIDebug::References::blockStartMovingSpeedField},
        {"BlockPlacedMovingSpeedField", "Placed moving speed",
         &GUIDebug::References::blockPlacedMovingSpeedField},
        {"BlockMovingBackSpeedField", "Move-back speed", &GUIDebug::References::blockMovingBackSpeedField},
        {"BlockScaleWhenSelectedField", "Scale when selected",
         &GUIDebug::References::blockScaleWhenSelectedField},
        {"BreakTimeStepField", "Break time step", &GUIDebug::References::breakTimeStepField},
        {"BreakBlockTargetScaleField", "Break target scale",
         &GUIDebug::References::breakBlockTargetScaleField},
        {"BreakBlockScaleTimeField", "Break scale time", &GUIDebug::References::breakBlockScaleTimeField},
        {"LimitSpawnBlockAmountField", "Spawn limit", &GUIDebug::References::limitSpawnBlockAmountField},
    };
    int index = 0;
    for (const Entry& entry : fields) {
        const TuningFieldLook::Field field = AddField(AddRow(body, index++, entry.label), entry.name);
        refs.*entry.field = field.field;
        look->fields.push_back(field);
    }

    // After the loop index is 10, one past the last field, so the toggle takes the next free row.
    GameObject* toggleRow = AddRow(body, index, "Break fade-out");
    Image* box = AddPanel(toggleRow, "BreakEnableFadeOutToggle", {85, 0}, {50, 50}, 12, HudStyle::CONTROL);
    auto* toggle = box->gameObject().AddComponent<Toggle>();
    toggle->SetGraphic(AddPanel(&box->gameObject(), "Check", {0, 0}, {28, 28}, 6, HudStyle::ACCENT));
    refs.breakEnableFadeOutToggle = toggle;

    panel->SetReferences(refs);
    body->SetActive(false);
    object->AddComponent<CanvasResize>();
    return panel;
}

}  // namespace Tolm
