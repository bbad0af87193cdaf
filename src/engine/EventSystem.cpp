/*
 * Turns each frame's touches, typed text and back key into presses, clicks, selection changes and
 * cancels on UI controls. ProcessInput ray-casts each touch against the placed graphics, climbs
 * from the hit graphic to a control, and keeps per-finger state in m_Pointers from press to
 * release. Selection, typing, cancel and clicks follow in that order once routing is done, since
 * the handlers they run can change the scene. Controls remembered across frames are held by
 * handles, so a destroyed one reads as null.
 */
#include "engine/EventSystem.h"

#include <algorithm>
#include <cstdint>

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Input.h"
#include "engine/Render.h"
#include "engine/RenderList.h"
#include "engine/Ui.h"

namespace Tolm {

EventSystem::EventSystem(Engine& engine) : m_Engine(engine) {}
EventSystem::~EventSystem() = default;

// Climbs from the object towards the root. A disabled or destroyed control is passed over, but an
// enabled one ends the search even when it is not interactable, so it shields controls further up.
Selectable* FindControlFor(GameObject* object) {
    for (GameObject* o = object; o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* s = dynamic_cast<Selectable*>(c.get()); s && !s->destroyed() && s->enabled()) return s;
    return nullptr;
}

EventSystem::Pointer* EventSystem::FindPointer(int fingerId) {
    for (Pointer& p : m_Pointers)
        if (p.fingerId == fingerId) return &p;
    return nullptr;
}

void EventSystem::ReleasePressed(Pointer& pointer) {
    if (Selectable* s = pointer.pressed.get()) s->SetPressed(false);
    pointer.pressed = nullptr;
}

// Forgetting the pointers too means a finger still down when the system is turned on again starts
// with no pressed control, so lifting it clicks nothing.
void EventSystem::DropAllPresses() {
    for (Pointer& p : m_Pointers) ReleasePressed(p);
    m_Pointers.clear();
}

void EventSystem::SetEnabled(bool enabled) {
    if (enabled == m_Enabled) return;
    m_Enabled = enabled;
    if (!enabled) {
        DropAllPresses();
        m_CancelPressed = false;
    }
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    GameObject* previous = m_Selected.get();
    // Stored before EndEdit runs, so an edit-end handler already sees the new selection. Selecting
    // the same object again leaves its edit open.
    m_Selected = object ? object->handle() : Handle<GameObject>();
    if (previous && previous != object)
        if (auto* field = previous->GetComponent<InputField>(); field && field->isFocused()) field->EndEdit();
}

bool EventSystem::IsPointerOverUI(int fingerId) const {
    if (!m_Enabled) return false;
    for (const Pointer& p : m_Pointers)
        if (p.fingerId == fingerId) return p.overUi;
    return false;
}

// Starts from a fresh layout and leaves none marked as current, as graphics can move between
// calls.
Graphic* EventSystem::RaycastGraphic(Vector2 screen) {
    m_GraphicsPlaced = false;
    Graphic* hit = Raycast(screen);
    m_GraphicsPlaced = false;
    return hit;
}

Graphic* EventSystem::Raycast(Vector2 screen) {
    if (!m_GraphicsPlaced) {
        // Canvases bottom to top, each in hierarchy order, as the draw list places them.
        m_Placed = &m_Engine.renderList().PlacedGraphics();
        m_GraphicsPlaced = true;
    }
    // Touches count y from the bottom, the placed transforms from the top: on a screen 1080 high,
    // y 80 becomes 1000.
    const Vector2 pixel{screen.x, float(m_Engine.screen().height) - screen.y};
    for (auto it = m_Placed->rbegin(); it != m_Placed->rend(); ++it) {
        if (!it->blocksRaycasts || !it->graphic->raycastTarget()) continue;
        Affine2 toLocal;
        if (!it->toPixels.Inverse(toLocal)) continue;
        if (it->rect.Contains(toLocal.Apply(pixel))) return it->graphic;
    }
    return nullptr;
}

TOLM_FRAME_CODE void EventSystem::ProcessInput(const Input& input) {
    m_CancelPressed = false;
    m_GraphicsPlaced = false;
    if (!m_Enabled) return;

    std::vector<Handle<Selectable>> clicks;
    // Applied after routing, as its edit-end handler may change what is being routed.
    bool selectionChanged = false;
    Handle<GameObject> selection;
    // Here tracked marks the fingers reported this frame; those left unmarked are dropped after
    // the loop. A finger that ends now stays until the next frame, so IsPointerOverUI still
    // answers for it.
    for (Pointer& p : m_Pointers) p.tracked = false;
    for (const Touch& touch : input.touches()) {
        Pointer* p = FindPointer(touch.fingerId);
        if (!p) {
            m_Pointers.push_back({touch.fingerId});
            p = &m_Pointers.back();
        }
        p->tracked = true;
        Graphic* hit = Raycast(touch.position);
        p->overUi = hit != nullptr;
        Selectable* control = hit ? FindControlFor(&hit->gameObject()) : nullptr;
        switch (touch.phase) {
            case TouchPhase::Began:
                ReleasePressed(*p);
                // The last Began of the frame decides the selection, and one that lands on no
                // interactable control clears it.
                selectionChanged = true;
                selection = nullptr;
                if (control && control->IsInteractable()) {
                    p->pressed = control->HandleAs<Selectable>();
                    control->SetPressed(true);
                    selection = control->gameObject().handle();
                }
                break;
            case TouchPhase::Ended:
                // Without the null test, a finger that pressed nothing and lifts over nothing
                // would compare equal.
                if (Selectable* pressed = p->pressed.get(); pressed && pressed == control)
                    clicks.push_back(pressed->HandleAs<Selectable>());
                ReleasePressed(*p);
                break;
            case TouchPhase::Canceled:
                ReleasePressed(*p);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary:
                break;
        }
    }
    // Fingers that are no longer reported were lifted in an earlier frame.
    for (Pointer& p : m_Pointers)
        if (!p.tracked) ReleasePressed(p);
    std::erase_if(m_Pointers, [](const Pointer& p) { return !p.tracked; });

    if (selectionChanged) SetSelectedGameObject(selection.get());
    DeliverTyping(input);
    // m_Enabled is read again because a handler run by the selection change or the typing may have
    // switched the system off.
    if (input.backPressed() && m_Enabled) {
        m_CancelPressed = true;
        DeliverCancel();
    }
    // Handlers run last: they may switch the event system off, destroy controls or load scenes.
    for (const Handle<Selectable>& h : clicks)
        if (Selectable* s = h.get(); s && m_Enabled && s->IsInteractable()) s->Click();
    m_GraphicsPlaced = false;
}

void EventSystem::DeliverTyping(const Input& input) {
    if (input.text().empty()) return;
    GameObject* selected = m_Selected.get();
    InputField* field =
        selected && selected->activeInHierarchy() ? selected->GetComponent<InputField>() : nullptr;
    if (!field || !field->isFocused() || !field->IsInteractable()) return;
    // Edits a copy and sets it once. With "x" in the field, typing a, b, backspace, return, c
    // gives "xa" and ends the edit; the c after the return is dropped.
    std::string text = field->text();
    bool ended = false;
    for (char c : input.text()) {
        if (ended) break;
        if (c == Input::BACKSPACE) {
            // One character: the last UTF-8 lead byte and what follows it.
            while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
            // The loop took the continuation bytes and this takes the lead byte: é (C3 A9) loses
            // A9 above and C3 here.
            if (!text.empty()) text.pop_back();
        } else if (c == Input::RETURN) {
            ended = true;
        } else {
            text += c;
        }
    }
    field->SetText(std::move(text));
    if (ended) field->EndEdit();
}

void EventSystem::DeliverCancel() {
    GameObject* selected = m_Selected.get();
    if (!selected || !selected->activeInHierarchy()) return;
    // Collected before any call, since OnCancel may destroy components or change the list being
    // walked. The handle beside each pointer tells whether that component is still alive.
    std::vector<std::pair<Handle<Component>, CancelHandler*>> handlers;
    for (const auto& c : selected->components())
        if (auto* h = dynamic_cast<CancelHandler*>(c.get()); h && c->isActiveAndEnabled())
            handlers.emplace_back(c->handle(), h);
    for (auto& [life, handler] : handlers)
        if (life) handler->OnCancel();
}

bool EventSystem::Press(GameObject* control) {
    if (!m_Enabled || !control || control->destroyed() || !control->activeInHierarchy()) return false;
    // Looks on the object itself, not its ancestors, and settles on the first control not
    // destroyed; if that one is not interactable, no second one is tried.
    Selectable* s = nullptr;
    for (const auto& c : control->components())
        if (auto* candidate = dynamic_cast<Selectable*>(c.get()); candidate && !candidate->destroyed()) {
            s = candidate;
            break;
        }
    if (!s || !s->IsInteractable()) return false;
    SetSelectedGameObject(control);
    s->Click();
    return true;
}

}  // namespace Tolm
