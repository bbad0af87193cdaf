/*
 * Keeps a stack of screens sorted by layer priority, whose last entry is the one to show, and a
 * separate queue that shows popups in turn. Show and hide calls mostly edit the stack or mark a
 * screen for removal and raise m_ScreenQueueDirty; the ProcessQueue task, begun in Start, applies
 * the change on passes about 0.1 seconds apart. A screen is in transition until its animation's
 * end step runs, and a switch away from it waits for that, so an overridden animation must reach
 * its end step. The out end step also moves the popup queue on.
 */
#include "ui/ScreenManager.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/Engine.h"
#include "engine/EventSystem.h"
#include "engine/FrameCode.h"
#include "engine/Logger.h"
#include "engine/Object.h"
#include "engine/Platform.h"
#include "engine/Ui.h"

namespace Tolm::ScreenMgr {
namespace {

// A fraction of a pass's period: a wake this close to a beat is on it.
constexpr double BEAT_TOLERANCE = 1e-3;

// A screen without its own animation ends it on the next frame rather than inside the call, so
// the manager's pass that started it finishes first and the end step's requests are not dropped.
Task EndAnimationNextFrame(Handle<BaseScreen> screen, bool in) {
    co_await NextFrame();
    // The screen may have been destroyed during the wait, so the handle is tested only afterwards.
    if (!screen) co_return;
    if (in)
        screen->OnAnimationInEnd();
    else
        screen->OnAnimationOutEnd();
}

Task SetInteractionsNextFrame(Handle<BaseScreen> screen, bool enabled) {
    co_await NextFrame();
    if (screen) screen->InteractionsEnabled(enabled);
}

int Compare(const Handle<BaseScreen>& a, const Handle<BaseScreen>& b) {
    if (!a || !b) return 1;
    return a->CompareTo(b.get());
}

// The root counts as being under itself.
bool IsUnder(const GameObject* object, const GameObject* root) {
    for (; object; object = object->parent())
        if (object == root) return true;
    return false;
}

}  // namespace

// ---- screens -------------------------------------------------------------------------------

int BaseScreen::CompareTo(const BaseScreen* other) const {
    if (!other) return 1;
    return static_cast<int>(layerPriority) < static_cast<int>(other->layerPriority)   ? -1
           : static_cast<int>(layerPriority) > static_cast<int>(other->layerPriority) ? 1
                                                                                      : 0;
}

// Leaves the screen inactive and not interactable, adding a CanvasGroup if the object has none.
// isInit stays false until the first activation, so a deactivation before that is ignored. A
// screen marked as a copy is destroyed after a hide that allows it.
void BaseScreen::Initialize(ScreenManager* manager, bool isCopy) {
    screenManager = manager;
    isDuplicate = isCopy;
    canvasGroup = gameObject().GetComponent<CanvasGroup>();
    if (!canvasGroup) canvasGroup = gameObject().AddComponent<CanvasGroup>();
    canvasGroup->SetInteractable(false);
    gameObject().SetActive(false);
    isVisible = false;
    if (cancelSelection) {
        std::vector<CancelTrigger*> triggers;
        gameObject().GetComponentsInChildren(triggers, true);
        for (CancelTrigger* trigger : triggers) trigger->SetCancelAction([this] { Cancel(); });
    }
}

// Works in two steps: the first cancel selects the cancel control, and a second one, finding it
// selected, presses it. With the manager's instantCancelButton the first cancel already presses. A
// screen without such a control ignores cancel.
void BaseScreen::Cancel() {
    Selectable* control = cancelSelection.get();
    if (!control) return;
    EventSystem& events = engine().eventSystem();
    if ((screenManager && screenManager->instantCancelButton) ||
        events.currentSelectedGameObject() == &control->gameObject())
        events.Press(&control->gameObject());
    else
        events.SetSelectedGameObject(&control->gameObject());
}

void BaseScreen::OnActivated() {
    gameObject().SetActive(true);
    if (!isVisible) {
        isInit = true;
        isVisible = true;
        // The flags are set before the animation call because an animation may end inside it, as
        // PanelScreen's does. Set afterwards, this flag would stay true and block later switches.
        isTransitioningIn = true;
        OnAnimationIn();
        OnShow();
        if (onShow) onShow(this);
    } else if (screenManager) {
        // The screen was only covered, not hidden, so it gets its interactions back without a
        // second animation or show callback.
        screenManager->SetInteractionsLater(this, true);
    }
    gameObject().SetAsLastSibling();
}

// With `hide` false the screen is merely covered: it stays in view and loses its interactions on
// the next frame. With `hide` true its out animation starts, and `destroy` lets a copy be
// destroyed when that ends.
void BaseScreen::OnDeactivated(bool hide, bool destroy) {
    if (!isInit) return;
    if (!hide) {
        if (isVisible && screenManager) screenManager->SetInteractionsLater(this, false);
        return;
    }
    if (destroy) canBeDestroyed = true;
    if (isVisible) {
        isTransitioningOut = true;
        if (canvasGroup) canvasGroup->SetInteractable(false);
        OnAnimationOut();
        // Runs as soon as the out animation has been started. The onHide callback, in contrast,
        // waits for the animation's end step.
        OnHide();
    }
    // False from the start of the out animation, while the object stays active until its end. A
    // repeated hide therefore does not start the animation again.
    isVisible = false;
}

bool BaseScreen::IsTransitioning() const {
    return gameObject().activeSelf() && (isTransitioningIn || isTransitioningOut);
}

void BaseScreen::InteractionsEnabled(bool enabled) {
    if (canvasGroup) canvasGroup->SetInteractable(enabled);
}

void BaseScreen::OnAnimationIn() {
    if (screenManager)
        screenManager->StartTask(EndAnimationNextFrame(HandleAs<BaseScreen>(), true));
    else
        OnAnimationInEnd();
}

void BaseScreen::OnAnimationOut() {
    if (screenManager)
        screenManager->StartTask(EndAnimationNextFrame(HandleAs<BaseScreen>(), false));
    else
        OnAnimationOutEnd();
}

void BaseScreen::OnAnimationInEnd() {
    InteractionsEnabled(true);
    isTransitioningIn = false;
}

void BaseScreen::OnAnimationOutEnd() {
    gameObject().SetActive(false);
    isTransitioningOut = false;
    // Only copies are destroyed, and only once a hide with `destroy` has marked them; registered
    // screens are just switched off.
    if (isDuplicate && canBeDestroyed) engine().Destroy(&gameObject());
    if (onHide) onHide(this);
    // The popup queue's step may replace or clear the callback while it runs.
    if (auto step = onAnimationOutEnd) step();
}

// ---- manager -------------------------------------------------------------------------------

void RegisterScreen(ScreenManager& manager, BaseScreen& screen, Selectable* cancelControl) {
    screen.cancelSelection = cancelControl ? cancelControl->HandleAs<Selectable>() : Handle<Selectable>();
    // The cancel control is also the one selected by default when the screen has no usable
    // selection.
    screen.defaultSelection = screen.cancelSelection;
    std::vector<Selectable*> controls;
    screen.gameObject().GetComponentsInChildren(controls, true);
    for (Selectable* control : controls)
        if (!control->gameObject().GetComponent<CancelTrigger>())
            control->gameObject().AddComponent<CancelTrigger>();
    // Comes last because AddScreen calls Initialize, which wires the cancel action into the
    // triggers it finds; a trigger added later would have none.
    manager.AddScreen(&screen);
}

void Services::Register(ScreenManager* manager, bool overwrite) {
    // Registering the same manager twice is accepted. Replacing or clearing another one needs
    // `overwrite`.
    if (s_Manager && s_Manager.get() != manager && !overwrite) {
        Logger::LogError("ScreenMgr: a screen manager is already registered");
        return;
    }
    s_Manager = manager ? manager->HandleAs<ScreenManager>() : Handle<ScreenManager>();
}

ScreenManager* Services::Get() {
    return s_Manager.get();
}

void ScreenManager::Start() {
    Services::Register(this, true);
    m_Stack.reserve(CAPACITY);
    m_ScreenQueue.reserve(CAPACITY);
    std::vector<BaseScreen*> screens;
    gameObject().GetComponentsInChildren(screens, true);
    for (BaseScreen* screen : screens) {
        screen->Initialize(this, false);
        // Screens are keyed by object name, so of two with the same name the later one replaces
        // the earlier in the list.
        m_ScreensList[screen->gameObject().name()] = screen->HandleAs<BaseScreen>();
    }
    // Only pushes the default screen onto the stack; the task started next activates it on its
    // first pass.
    ShowDefault(false);
    StartTask(ProcessQueue());
}

void ScreenManager::OnDestroy() {
    // A newer manager may have registered itself in the meantime, and its registration must stay.
    if (Services::Get() == this) Services::Register(nullptr, true);
}

// Throws for an unknown name, but returns null for a known name whose screen has since been
// destroyed, so callers still have to handle null.
BaseScreen* ScreenManager::Registered(const std::string& name, const char* operation) const {
    auto it = m_ScreensList.find(name);
    if (it == m_ScreensList.end())
        throw ScreenNotFound(std::string("ScreenManager: ") + operation + " failed. Screen with name '" +
                             name + "' does not exist.");
    return it->second.get();
}

BaseScreen* ScreenManager::ShowScreen(const std::string& name, bool force) {
    return ShowScreen(Registered(name, "Show"), force);
}

BaseScreen* ScreenManager::ShowScreen(BaseScreen* screen, bool force) {
    if (!screen) {
        PrintCurrentScreens();
        throw ScreenNotFound("ScreenManager: Show(BaseScreen) failed, screen is Null.");
    }
    // An unforced request is dropped while a change is pending or when the screen is already on
    // top. The screen is returned either way, so the result does not tell whether it will show. A
    // forced request pushes an entry even if the screen already has one.
    if (!force && (m_ScreenQueueDirty || (!m_Stack.empty() && m_Stack.back() == screen))) return screen;
    m_Stack.push_back(screen->HandleAs<BaseScreen>());
    SortStack();
    BaseScreen* current = Current();
    // A screen with a lower priority than the current one is sorted in beneath it and requests no
    // pass of its own; it shows once the screens above it are gone.
    if (!current || static_cast<int>(screen->layerPriority) >= static_cast<int>(current->layerPriority)) {
        // A screen that does not hide the others leaves the covered one in view, its
        // interactions off, as the next pass would; hiding it here would only flash it away.
        if (current) current->OnDeactivated(screen->hideCurrent, false);
        m_ScreenQueueDirty = true;
    }
    return screen;
}

void ScreenManager::ShowDefault(bool force) {
    if (defaultScreen) ShowScreen(defaultScreen.get(), force);
}

BaseScreen* ScreenManager::ShowCopy(const std::string& name) {
    BaseScreen* original = Registered(name, "Show");
    if (!original || !original->makeCopy) {
        Logger::LogError("ScreenManager: screen '" + name + "' cannot be copied");
        return nullptr;
    }
    BaseScreen* copy = original->makeCopy(&gameObject());
    if (!copy) return nullptr;
    copy->Initialize(this, true);
    // The ID tells copies apart: a screen "Info" copied with ID 7 becomes "Info (7)". The copy is
    // not entered in the screen list, so it cannot be looked up by name.
    copy->gameObject().SetName(name + " (" + std::to_string(copy->ID) + ")");
    return ShowScreen(copy, true);
}

void ScreenManager::Hide() {
    BaseScreen* current = Current();
    // A request made while the current screen animates is ignored, unless a change is already
    // pending. Otherwise the screen is only marked here and stays on the stack until the next pass
    // removes it.
    if (!m_ScreenQueueDirty && current && current->IsTransitioning()) return;
    m_ScreenQueueDirty = true;
    m_ScreenToKill = m_Current;
}

void ScreenManager::Hide(BaseScreen* screen) {
    if (!screen) return;
    if (screen == Current()) {
        Hide();
        return;
    }
    if (!IsOnStack(screen)) return;
    // Only the current screen has to go through a pass. Another one leaves the stack at once, and
    // if it has several entries only the lowest is removed.
    RemoveFirst(m_Stack, screen);
    screen->selectedObject = {};
    screen->OnDeactivated(true, true);
    // The next pass re-checks the top: the screen that was covered or deactivated comes back.
    m_ScreenQueueDirty = true;
}

bool ScreenManager::IsOnStack(const BaseScreen* screen) const {
    return std::any_of(m_Stack.begin(), m_Stack.end(),
                       [screen](const Handle<BaseScreen>& s) { return s.get() == screen; });
}

void ScreenManager::HideAll() {
    BaseScreen* current = Current();
    for (const Handle<BaseScreen>& screen : m_Stack)
        if (screen && screen.get() != current) {
            screen->selectedObject = {};
            screen->OnDeactivated(true, true);
        }
    m_Stack.clear();
    m_ScreenQueue.clear();
    // With the popup state empty, the end step of a popup closing now finds nothing to advance to.
    m_BackupScreen = {};
    m_CurrentScreen = {};
    // The current screen was skipped above and is hidden by the next pass. As the stack is empty
    // by then, the default screen follows, unless HideAllAndShow has named another.
    m_ScreenToKill = m_Current;
    m_ScreenQueueDirty = true;
}

void ScreenManager::HideAllAndShow(const std::string& name) {
    // Looked up before HideAll, so an unknown name throws with nothing hidden yet.
    BaseScreen* screen = Registered(name, "HideAllAndShow");
    HideAll();
    m_ScreenToShowInTheEnd = screen ? screen->HandleAs<BaseScreen>() : Handle<BaseScreen>();
}

void ScreenManager::HideAllAndShow(BaseScreen* screen) {
    HideAll();
    m_ScreenToShowInTheEnd = screen ? screen->HandleAs<BaseScreen>() : Handle<BaseScreen>();
}

void ScreenManager::RemoveFirst(std::vector<Handle<BaseScreen>>& list, const BaseScreen* screen) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const Handle<BaseScreen>& s) { return s.get() == screen; });
    if (it != list.end()) list.erase(it);
}

// The front of the queue is the popup on show and the rest wait. Without `keepDuplicate` the first
// entry already queued for this popup is removed before it is added again.
void ScreenManager::AddPopup(const std::string& name, PopupAction action, bool keepDuplicate) {
    BaseScreen* popup = Registered(name, "Show");
    if (!popup)
        throw ScreenNotFound("ScreenManager: Show failed. Screen with name '" + name + "' does not exist.");
    Handle<BaseScreen> handle = popup->HandleAs<BaseScreen>();
    if (!keepDuplicate) RemoveFirst(m_ScreenQueue, popup);
    switch (action) {
        case PopupAction::RIGHT_NEXT:
            // The popup goes right behind the one on show: adding D to A, B, C gives A, D, B, C.
            if (m_ScreenQueue.size() < 2)
                m_ScreenQueue.push_back(handle);
            else
                m_ScreenQueue.insert(m_ScreenQueue.begin() + 1, handle);
            break;
        case PopupAction::FORCE_WITHOUT_CLOSE_PREV_POPUP:
            // The popup in view leaves the queue and the stack without being deactivated, so it
            // stays visible. With m_Current empty, the next pass has no previous screen to hide or
            // wait for.
            m_BackupScreen = m_CurrentScreen;
            RemoveFirst(m_ScreenQueue, m_CurrentScreen.get());
            RemoveFirst(m_Stack, m_CurrentScreen.get());
            m_CurrentScreen = {};
            m_Current = {};
            ShowScreen(popup, false);
            break;
        case PopupAction::FORCE:
            if (m_ScreenQueue.empty()) {
                m_ScreenQueue.push_back(handle);
            } else {
                // The interrupted popup is queued a second time behind the new one. With A and B
                // queued, adding D gives A, D, A, B; Hide closes A, its end step removes the first
                // A, then D shows and A returns after it.
                if (m_ScreenQueue.size() == 1)
                    m_ScreenQueue.push_back(m_CurrentScreen);
                else
                    m_ScreenQueue.insert(m_ScreenQueue.begin() + 1, m_CurrentScreen);
                m_ScreenQueue.insert(m_ScreenQueue.begin() + 1, handle);
                Hide();
            }
            break;
        default:
            m_ScreenQueue.push_back(handle);
            break;
    }
    // A lone entry has nothing ahead of it and is shown now; in a longer queue the popup waits for
    // AdvancePopups.
    if (m_ScreenQueue.size() == 1) {
        m_CurrentScreen = handle;
        ShowScreen(popup, false);
    }
    if (action == PopupAction::FORCE_WITHOUT_CLOSE_PREV_POPUP)
        popup->onAnimationOutEnd = [this] { RestoreBackupPopup(); };
    else
        popup->onAnimationOutEnd = [this] { AdvancePopups(); };
}

void ScreenManager::AdvancePopups() {
    BaseScreen* closed = m_CurrentScreen.get();
    if (!closed) return;
    // Cleared first, so a later hide of this screen outside the queue does not advance it. If the
    // same screen is next in line, the step is set again below.
    closed->onAnimationOutEnd = nullptr;
    RemoveFirst(m_ScreenQueue, closed);
    if (m_ScreenQueue.empty()) return;
    m_CurrentScreen = m_ScreenQueue.front();
    if (BaseScreen* next = m_CurrentScreen.get()) {
        next->onAnimationOutEnd = [this] { AdvancePopups(); };
        ShowScreen(next, false);
    }
}

void ScreenManager::RestoreBackupPopup() {
    if (BaseScreen* closed = m_CurrentScreen.get()) {
        closed->onAnimationOutEnd = nullptr;
        RemoveFirst(m_ScreenQueue, closed);
    }
    // The saved popup never left the view, so it becomes current directly and returns to queue and
    // stack without a show or a second animation.
    m_Current = m_CurrentScreen = m_BackupScreen;
    m_ScreenQueue.push_back(m_BackupScreen);
    m_Stack.push_back(m_BackupScreen);
}

BaseScreen* ScreenManager::GetScreenByName(const std::string& name) {
    auto it = m_ScreensList.find(name);
    if (it != m_ScreensList.end()) return it->second.get();
    Logger::Log("Screen Name: " + name);
    PrintCurrentScreens();
    throw ScreenNotFound("ScreenManager: Get failed. Screen with name '" + name + "' does not exist.");
}

bool ScreenManager::IsScreenAvailable(const std::string& name) const {
    auto it = m_ScreensList.find(name);
    // A name alone is not enough: the entry of a destroyed screen remains in the list with an
    // empty handle.
    return it != m_ScreensList.end() && it->second;
}

void ScreenManager::AddScreen(BaseScreen* screen) {
    // The first screen to hold a name keeps it; a later one is left uninitialized and
    // unregistered.
    if (!screen || m_ScreensList.contains(screen->gameObject().name())) return;
    screen->Initialize(this, false);
    m_ScreensList[screen->gameObject().name()] = screen->HandleAs<BaseScreen>();
}

void ScreenManager::RemoveScreen(const std::string& name) {
    m_ScreensList.erase(name);
}

// Forgets the registrations, stack, popups and marked screens without hiding anything. The current
// screen stays current.
void ScreenManager::Clean() {
    m_ScreenToKill = {};
    m_ScreenToKeepOnTop = {};
    m_ScreenToShowInTheEnd = {};
    m_Stack.clear();
    m_ScreensList.clear();
    m_CurrentScreen = {};
    m_BackupScreen = {};
    m_ScreenQueue.clear();
}

void ScreenManager::PrintCurrentScreens() const {
    std::string text = "All Current Screens: \n";
    for (const auto& [name, screen] : m_ScreensList) text += name + "\n";
    Logger::Log(text);
}

std::vector<BaseScreen*> ScreenManager::Breadcrumbs() const {
    std::vector<BaseScreen*> out;
    for (const Handle<BaseScreen>& screen : m_Stack) out.push_back(screen.get());
    return out;
}

std::vector<BaseScreen*> ScreenManager::ScreenQueue() const {
    std::vector<BaseScreen*> out;
    for (const Handle<BaseScreen>& screen : m_ScreenQueue) out.push_back(screen.get());
    return out;
}

void ScreenManager::SetInteractionsLater(BaseScreen* screen, bool enabled) {
    StartTask(SetInteractionsNextFrame(screen->HandleAs<BaseScreen>(), enabled));
}

void ScreenManager::SortStack() {
    // An insertion sort that swaps only on a strictly higher priority, so screens of equal
    // priority keep their push order and the newest ends on top. Pushing priority 1 onto 0, 2
    // gives 0, 1, 2.
    for (size_t i = 1; i < m_Stack.size(); ++i)
        for (size_t j = i; j > 0 && Compare(m_Stack[j - 1], m_Stack[j]) > 0; --j)
            std::swap(m_Stack[j - 1], m_Stack[j]);
}

// Applies the removal and the switch of one pending change; false when the outgoing screen is
// still animating and the pass must be retried.
bool ScreenManager::ApplyPendingSwitch() {
    BaseScreen* top = m_Stack.empty() ? nullptr : m_Stack.back().get();
    // Nothing to switch, for example when a screen was pushed and withdrawn again before this
    // pass.
    if (top == Current()) return true;
    BaseScreen* previous = Current();
    EventSystem& events = engine().eventSystem();
    if (previous) {
        GameObject* selected = events.currentSelectedGameObject();
        previous->selectedObject = selected ? selected->handle() : Handle<GameObject>();
        events.SetSelectedGameObject(nullptr);
        // Checked before m_Current changes, so a retry finds the same previous screen and tries
        // the same switch again.
        if (previous->IsTransitioning()) return false;
    }
    m_Current = top ? top->HandleAs<BaseScreen>() : Handle<BaseScreen>();
    // The default screen is made current without being pushed, so the stack stays empty beneath
    // it.
    if (!top && defaultScreen) m_Current = defaultScreen;
    BaseScreen* current = Current();
    if (current) {
        if (onScreenShow) onScreenShow(current);
        current->OnActivated();
    }
    if (previous) {
        // The default screen shown again after a withdrawn push is previous and current at once.
        if (previous != current) previous->OnDeactivated(current ? current->hideCurrent : true, false);
    } else if (current && current->hideCurrent) {
        // Reached after a removal, when there is no previous screen to deactivate. Screens under a
        // new top that hides others are hidden from the top down: for A, B, C the loop skips C,
        // then takes B and A.
        for (size_t i = m_Stack.size(); i-- > 0;)
            if (i + 1 < m_Stack.size() && m_Stack[i] && m_Stack[i].get() != current)
                m_Stack[i]->OnDeactivated(true, false);
    }
    if (BaseScreen* keep = m_ScreenToKeepOnTop.get(); keep && keep->isActiveAndEnabled()) {
        // Activating the new screen moved it to the last place among its siblings, so the closing
        // one is moved behind it again to stay in front.
        keep->gameObject().SetAsLastSibling();
        m_ScreenToKeepOnTop = {};
    }
    return true;
}

Task ScreenManager::ProcessQueue() {
    constexpr float PASS_SECONDS = 0.1f;
    for (;;) {
        if (m_ScreenQueueDirty) {
            BaseScreen* kill = m_ScreenToKill.get();
            // The mark counts only while that screen is still current.
            if (kill && kill == Current()) {
                if (onScreenHide) onScreenHide(kill);
                RemoveFirst(m_Stack, kill);
                engine().eventSystem().SetSelectedGameObject(nullptr);
                kill->selectedObject = {};
                kill->OnDeactivated(true, true);
                if (kill->keepOnTopWhenHiding) m_ScreenToKeepOnTop = m_ScreenToKill;
                m_ScreenToKill = {};
                // Without a current screen, ApplyPendingSwitch does not wait for the removed one,
                // so the next screen comes in while this one still animates out.
                m_Current = {};
                if (m_ScreenToShowInTheEnd) {
                    m_Stack.push_back(m_ScreenToShowInTheEnd);
                    m_ScreenToShowInTheEnd = {};
                    co_await WaitSeconds(0.5f);
                }
            }
            if (!ApplyPendingSwitch()) {
                // The dirty flag stays set, so the pending change is tried again on the next pass.
                co_await WaitRealSeconds(PASS_SECONDS);
                continue;
            }
            m_ScreenQueueDirty = false;
        }
        KeepSelection();
        co_await WaitRealSeconds(PASS_SECONDS);
        if (PassHasWork()) continue;
        // Passes with nothing to do are slept through, so an idle window can sleep; the next
        // pass keeps the beat they would have kept.
        const double idleFrom = engine().platform().RealSeconds();
        co_await WaitForChange([this] { return PassHasWork(); });
        const double idle = engine().platform().RealSeconds() - idleFrom;
        // Waits for the rest of the period: after 0.23 seconds idle, 2.3 periods round up to 3 and
        // 0.07 seconds remain. At 0.20005 the tolerance rounds to 2 instead, and the pass runs at
        // once rather than almost a full period late.
        const double toBeat = std::ceil(idle / PASS_SECONDS - BEAT_TOLERANCE) * PASS_SECONDS - idle;
        if (toBeat > BEAT_TOLERANCE * PASS_SECONDS) co_await WaitRealSeconds(float(toBeat));
    }
}

// Out of line, so the change wait that polls it each frame runs it from the frame's code.
TOLM_FRAME_CODE [[gnu::noinline]] GameObject* ScreenManager::SelectionToKeep() const {
    BaseScreen* current = Current();
    if (!alwaysOnSelection || !current || current->IsTransitioning()) return nullptr;
    // A live selection is returned only if it differs from the remembered one, so null means there
    // is nothing to do. If the selection was lost, the remembered object comes first, provided it
    // is active and belongs to the current screen, then the screen's default control.
    GameObject* selected = engine().eventSystem().currentSelectedGameObject();
    if (selected && selected->activeInHierarchy())
        return selected == m_LastSelection.get() ? nullptr : selected;
    if (GameObject* last = m_LastSelection.get();
        last && last->activeInHierarchy() && IsUnder(last, &current->gameObject()))
        return last;
    if (Selectable* fallback = current->defaultSelection.get(); fallback && fallback->isActiveAndEnabled())
        return &fallback->gameObject();
    return nullptr;
}

void ScreenManager::KeepSelection() {
    GameObject* keep = SelectionToKeep();
    if (!keep) return;
    EventSystem& events = engine().eventSystem();
    if (events.currentSelectedGameObject() != keep) events.SetSelectedGameObject(keep);
    // Once this is remembered, SelectionToKeep returns null until the selection changes or is
    // lost.
    m_LastSelection = keep->handle();
}

}  // namespace Tolm::ScreenMgr
