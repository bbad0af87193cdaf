/*
 * Feeds raw finger, key and text events into the engine's input and checks which UI control
 * reacts. Events are queued with the Push calls and take effect when Step runs a frame, so a click
 * needs a press in one frame and a release in a later one. The fixture builds a canvas, and its
 * buttons append their names to a shared list that the tests compare. Other cases call Press
 * directly, which skips the pointer but still respects the state of the control and of the event
 * system.
 */
#include "engine/EventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Ui.h"
#include "support/EngineFixture.h"

namespace Tolm {
namespace {

using Testing::EngineTest;

// Sits on the same object as a button, so that a back key delivered to the selected object can be
// counted.
class CancelProbe final : public Component, public CancelHandler {
public:
    int cancels = 0;
    void OnCancel() override { ++cancels; }
};

// A screen-space canvas where one unit is one pixel, with buttons that record their clicks.
class EventSystemTest : public EngineTest {
protected:
    EventSystemTest() {
        GameObject* o = E().CreateObject("Canvas");
        auto* canvas = o->AddComponent<Canvas>();
        canvas->SetReferenceResolution({720, 1280});
        root = o;
    }

    EventSystem& events() { return E().eventSystem(); }

    // A square image of the given size centred at a screen point (origin bottom left).
    GameObject* MakePanel(GameObject* parent, const std::string& name, Vector2 centre, float size) {
        // The object is placed by its world position, which equals the screen point here because
        // of the canvas scale. The Image is what gives the panel a surface to hit; without a
        // control added later it can block but not click.
        GameObject* o = E().CreateObject(name, parent);
        auto* r = o->AddComponent<RectTransform>();
        r->SetSizeDelta({size, size});
        r->gameObject().SetPosition({centre.x, centre.y, 0});
        o->AddComponent<Image>();
        return o;
    }

    Button* MakeButton(GameObject* parent, const std::string& name, Vector2 centre, float size = 100) {
        auto* b = MakePanel(parent, name, centre, size)->AddComponent<Button>();
        // The name is captured by value, since the handler runs long after the caller's string may
        // have gone.
        b->onClick = [this, name] { clicks.push_back(name); };
        return b;
    }

    void Tap(Vector2 at) { Tap(at, at); }
    void Tap(Vector2 down, Vector2 up) {
        E().input().PushDown(0, down);
        // Lets the press be handled in a frame of its own before the release is queued.
        Step();
        E().input().PushUp(0, up);
        Step();
    }

    GameObject* root = nullptr;
    std::vector<std::string> clicks;
};

// In x, the lower button spans 260 to 460 and the upper one 350 to 450. A tap at 400 therefore
// lies on both, while one at 300 lies on the lower one alone.
TEST_F(EventSystemTest, ReleaseOverTheTopmostControlClicksOnlyIt) {
    MakeButton(root, "below", {360, 640}, 200);
    Button* above = MakeButton(root, "above", {400, 640}, 100);  // later in the hierarchy: drawn on top
    Tap({400, 640});
    EXPECT_EQ(clicks, (std::vector<std::string>{"above"}));
    Tap({300, 640});
    EXPECT_EQ(clicks, (std::vector<std::string>{"above", "below"})) << "outside the top one, the lower one";
    // Pressed on the upper button and released on the lower one. Neither may click, because press
    // and release have to land on the same control.
    Tap({400, 640}, {300, 640});
    EXPECT_EQ(clicks.size(), 2u) << "released over another control: no click";
    Tap({700, 100});
    EXPECT_EQ(clicks.size(), 2u) << "nothing under the finger";

    E().input().PushDown(0, {400, 640});
    Step();
    EXPECT_TRUE(above->isPressed());
    EXPECT_NE(above->targetGraphic()->stateTint(), Color::White()) << "pressed tint while held";
    E().input().PushUp(0, {400, 640});
    Step();
    EXPECT_EQ(above->targetGraphic()->stateTint(), Color::White());
}

TEST_F(EventSystemTest, CanvasesAreHitInDrawOrder) {
    MakeButton(root, "low canvas", {360, 640});
    GameObject* top = E().CreateObject("popup canvas");
    auto* canvas = top->AddComponent<Canvas>();
    canvas->SetReferenceResolution({720, 1280});
    canvas->SetSortingOrder(10);
    MakeButton(top, "high canvas", {360, 640});
    // Order 20 now beats order 10, so the canvas that was created first wins although the other
    // was added later. Sorting order outranks creation order.
    root->GetComponent<Canvas>()->SetSortingOrder(20);  // now the first canvas is on top
    Tap({360, 640});
    EXPECT_EQ(clicks, (std::vector<std::string>{"low canvas"}));
}

// Puts one obstacle after another above the same button and changes one property at a time, so
// that each tap shows the effect of that property alone.
TEST_F(EventSystemTest, GroupsAndGraphicsDecideWhatTakesThePress) {
    MakeButton(root, "board button", {360, 640});
    // At 720 units a side, the panel covers the full width and y from 280 to 1000, so the button
    // lies wholly beneath it.
    GameObject* shadow = MakePanel(root, "shadow", {360, 640}, 720);  // a dimming layer with no control
    Tap({360, 640});
    EXPECT_TRUE(clicks.empty()) << "a graphic without a control still blocks what is below";

    auto* group = shadow->AddComponent<CanvasGroup>();
    group->SetBlocksRaycasts(false);
    Tap({360, 640});
    EXPECT_EQ(clicks, (std::vector<std::string>{"board button"})) << "a group that lets touches through";

    // Blocking is switched back on first, so that the next tap can get through just because of the
    // image's own flag.
    group->SetBlocksRaycasts(true);
    shadow->GetComponent<Image>()->SetRaycastTarget(false);
    Tap({360, 640});
    EXPECT_EQ(clicks.size(), 2u) << "a graphic that is no ray-cast target";

    // The panel is taken away so that the locked button is the one thing above the board button.
    shadow->SetActive(false);
    Button* locked = MakeButton(root, "locked", {360, 640});
    locked->gameObject().AddComponent<CanvasGroup>()->SetInteractable(false);
    E().input().PushDown(0, {360, 640});
    Step();
    EXPECT_TRUE(events().IsPointerOverUI(0)) << "a locked control still covers the screen";
    E().input().PushUp(0, {360, 640});
    Step();
    // The count stays at 2: the locked control takes the press without acting on it and does not
    // hand it down.
    EXPECT_EQ(clicks.size(), 2u) << "but it does not click, nor does what is below it";
}

// While the system is off, taps, the back key and direct presses are all refused.
TEST_F(EventSystemTest, SwitchedOffItRoutesNothing) {
    MakeButton(root, "pause", {360, 640});
    events().SetEnabled(false);
    Tap({360, 640});
    E().input().PushBack();
    Step();
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(events().cancelPressed());
    EXPECT_FALSE(events().Press(E().FindObject("pause")));

    // Switched off between press and release, as while a piece is dragged: the press is dropped.
    events().SetEnabled(true);
    E().input().PushDown(0, {360, 640});
    Step();
    events().SetEnabled(false);
    // This frame, run while the system is off, is what drops the held press. Without it the system
    // would be on again before any frame had seen the change, and the release below might still
    // count as a click.
    Step();
    events().SetEnabled(true);
    E().input().PushUp(0, {360, 640});
    Step();
    EXPECT_TRUE(clicks.empty());
}

// Finger ids are chosen by the caller and need not start at 0. The header spans y from 1150 to
// 1250, so moving to 400 leaves it.
TEST_F(EventSystemTest, PointerOverUiFollowsTheFinger) {
    MakePanel(root, "header", {360, 1200}, 100);
    E().input().PushDown(3, {360, 1200});
    Step();
    EXPECT_TRUE(events().IsPointerOverUI(3));
    EXPECT_FALSE(events().IsPointerOverUI(4)) << "an unknown finger";
    E().input().PushMove(3, {360, 400});
    Step();
    EXPECT_FALSE(events().IsPointerOverUI(3));
    E().input().PushUp(3, {360, 400});
    // Two frames pass after the release: the first still reports the finger as ended, the second
    // no longer knows it.
    Step();
    Step();
    EXPECT_FALSE(events().IsPointerOverUI(3));
}

TEST_F(EventSystemTest, TogglesFlipAndTextFieldsEndTheirEditWhenLeft) {
    auto* toggle = MakePanel(root, "sound", {100, 100}, 80)->AddComponent<Toggle>();
    std::vector<bool> values;
    toggle->onValueChanged = [&](bool on) { values.push_back(on); };
    // The toggle starts switched on, so the first flip reports false. The direct press below then
    // flips it back and reports true, just as a tap would.
    Tap({100, 100});
    EXPECT_FALSE(toggle->isOn());
    EXPECT_TRUE(events().Press(&toggle->gameObject()));
    EXPECT_EQ(values, (std::vector<bool>{false, true}));

    auto* field = MakePanel(root, "speed", {400, 100}, 80)->AddComponent<InputField>();
    std::vector<std::string> ended;
    field->onEndEdit = [&](const std::string& text) { ended.push_back(text); };
    Tap({400, 100});
    EXPECT_TRUE(field->isFocused());
    field->SetText("3.75");
    // Pressing outside the field takes its focus away, and that is what fires onEndEdit with the
    // text as it stands then.
    Tap({700, 1200});  // empty space
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"3.75"}));
}

// Keys reach the focused field only; a backspace takes one character, however many bytes.
TEST_F(EventSystemTest, TypingGoesIntoTheFocusedFieldAndReturnEndsTheEdit) {
    auto* field = MakePanel(root, "speed", {400, 100}, 80)->AddComponent<InputField>();
    std::vector<std::string> ended;
    field->onEndEdit = [&](const std::string& text) { ended.push_back(text); };
    field->SetText("3.7");
    // Typed text is not kept for later: with no field focused it is lost, and it does not appear
    // once the field gains focus.
    E().input().PushText("9");
    Step();
    EXPECT_EQ(field->text(), "3.7") << "not focused";
    Tap({400, 100});
    E().input().PushText("5\xC2\xB0");  // a two-byte character
    Step();
    EXPECT_EQ(field->text(), "3.75\xC2\xB0");
    // Both bytes of the last character have to go together; removing one would leave broken UTF-8
    // in the field.
    E().input().PushKey(Key::Backspace);
    Step();
    EXPECT_EQ(field->text(), "3.75");
    E().input().PushKey(Key::Return);
    Step();
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"3.75"}));
    // Return has already taken the focus away, so this text goes nowhere.
    E().input().PushText("1");
    Step();
    EXPECT_EQ(field->text(), "3.75");
}

// Press returns whether the control took it, so an inactive object, a control that is not
// interactable, a plain canvas and a null pointer each give false instead of failing.
TEST_F(EventSystemTest, DirectPressesCheckTheControl) {
    Button* hidden = MakeButton(root, "hidden", {500, 500});
    hidden->gameObject().SetActive(false);
    Button* off = MakeButton(root, "off", {600, 600});
    off->SetInteractable(false);
    EXPECT_FALSE(events().Press(&hidden->gameObject()));
    EXPECT_FALSE(events().Press(&off->gameObject()));
    EXPECT_FALSE(events().Press(root)) << "not a control";
    EXPECT_FALSE(events().Press(nullptr));
    EXPECT_TRUE(clicks.empty());
}

TEST_F(EventSystemTest, BackKeyReachesTheSelectedControl) {
    Button* close = MakeButton(root, "close", {360, 640});
    auto* probe = close->gameObject().AddComponent<CancelProbe>();
    // The flag is raised even with nothing selected; the call to OnCancel needs a selection.
    E().input().PushBack();
    Step();
    EXPECT_TRUE(events().cancelPressed());
    EXPECT_EQ(probe->cancels, 0) << "nothing selected yet";
    Step();
    EXPECT_FALSE(events().cancelPressed()) << "only in the frame of the key";

    // A tap also selects the control it lands on, and the selection stays after the release. That
    // is how the next back key finds the probe.
    Tap({360, 640});
    EXPECT_EQ(events().currentSelectedGameObject(), &close->gameObject());
    E().input().PushBack();
    Step();
    EXPECT_EQ(probe->cancels, 1);
}

TEST_F(EventSystemTest, HandlersMayDestroyTheirControlOrSwitchTheSystemOff) {
    Button* once = MakeButton(root, "once", {200, 200});
    // The handler destroys the object that owns it while the event system is still delivering the
    // click, so routing must not touch the control afterwards.
    once->onClick = [&] { E().Destroy(&once->gameObject()); };
    Button* off = MakeButton(root, "off", {500, 500});
    off->onClick = [&] { events().SetEnabled(false); };
    // Two fingers released in the same frame: the first handler switches routing off.
    E().input().PushDown(0, {500, 500});
    // The two buttons do not overlap, so each finger holds its own control and the second click
    // can be lost only through the switch-off.
    E().input().PushDown(1, {200, 200});
    Step();
    E().input().PushUp(0, {500, 500});
    E().input().PushUp(1, {200, 200});
    Step();
    EXPECT_FALSE(events().enabled());
    EXPECT_FALSE(once->gameObject().destroyed()) << "no click once the system was switched off";

    events().SetEnabled(true);
    Tap({200, 200});
    // One more frame, so that the destroyed object is gone before it is looked up by name.
    Step();
    EXPECT_EQ(E().FindObject("once"), nullptr);
}

}  // namespace
}  // namespace Tolm
