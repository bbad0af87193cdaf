// Routes touches to the UI controls under them and the back key to the selected control.
#pragma once
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"

namespace Tolm {

class Engine;
class GameObject;
class Graphic;
class Input;
class Selectable;
struct PlacedGraphic;

// Implemented by components that react when the back key reaches the selected object.
class CancelHandler {
public:
    virtual void OnCancel() = 0;

protected:
    ~CancelHandler() = default;
};

class EventSystem {
public:
    explicit EventSystem(Engine& engine);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    // Called by the engine once per frame, right after input and before the updates. A press goes
    // to the topmost ray-cast target under the finger; a release over the same control clicks it.
    void ProcessInput(const Input& input);

    // Off: no routing and no cancel; presses in flight are dropped without a click.
    void SetEnabled(bool enabled);
    bool enabled() const { return m_Enabled; }

    // Whether the finger is, this frame, over a UI graphic that takes touches.
    bool IsPointerOverUI(int fingerId) const;
    // The back key arrived this frame and the event system is on.
    bool cancelPressed() const { return m_CancelPressed; }

    // A tap on a control selects it, a tap elsewhere clears the selection; a text field that
    // loses the selection ends its edit.
    GameObject* currentSelectedGameObject() const { return m_Selected.get(); }
    void SetSelectedGameObject(GameObject* object);

    // Clicks the control on the object as a tap would; false when it is not an active,
    // interactable control or the event system is off.
    bool Press(GameObject* control);

    // The topmost graphic under a screen point (logical pixels, origin bottom left) that takes
    // touches, or null.
    Graphic* RaycastGraphic(Vector2 screen);

private:
    struct Pointer {
        int fingerId = 0;
        bool overUi = false;
        bool tracked = false;  // a press began while the event system was on
        Handle<Selectable> pressed;
    };
    // Within one ProcessInput the canvases are laid out once for all touches.
    Graphic* Raycast(Vector2 screen);
    Pointer* FindPointer(int fingerId);
    void ReleasePressed(Pointer& pointer);
    void DropAllPresses();
    void DeliverCancel();
    // Typed text and the editing keys go to the selected text field while it is focused.
    void DeliverTyping(const Input& input);

    Engine& m_Engine;
    bool m_Enabled = true;
    bool m_CancelPressed = false;
    bool m_GraphicsPlaced = false;
    std::vector<Pointer> m_Pointers;
    const std::vector<PlacedGraphic>* m_Placed = nullptr;  // the draw list's, placed once per frame
    Handle<GameObject> m_Selected;
};

// The control that receives a press on this object: the first enabled one on it or an ancestor.
Selectable* FindControlFor(GameObject* object);

}  // namespace Tolm
