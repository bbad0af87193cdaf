// Screens and popups of a scene: a priority-ordered stack whose top is the current screen, a
// queue of popups shown one after another, and the back key routed to the current screen.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/UniqueID.h"
#include "engine/Component.h"
#include "engine/EventSystem.h"
#include "engine/Handle.h"

namespace Tolm {
class CanvasGroup;
class Selectable;
}  // namespace Tolm

namespace Tolm::ScreenMgr {

class ScreenManager;

enum class LayerPriority : int32_t { Low = -100, Normal = 0, Popup = 100, High = 200, Alert = 300 };
enum class PopupAction : int32_t {
    FORCE = 0,
    FORCE_WITHOUT_CLOSE_PREV_POPUP = 1,
    NORMAL = 2,
    RIGHT_NEXT = 3
};

// An unknown screen name or a missing screen; raised to the caller, who decides what to do.
class ScreenNotFound : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// Sits on a control; the back key reaching the control runs the screen's cancel action.
class CancelTrigger final : public Component, public CancelHandler {
public:
    bool disableCancelHandler = false;
    std::function<void()> cancel;
    void SetCancelAction(std::function<void()> action) { cancel = std::move(action); }
    void OnCancel() override {
        if (!disableCancelHandler && cancel) cancel();
    }
};

class BaseScreen : public Component {
public:
    int32_t ID = UniqueID<BaseScreen>::NextUID();
    bool generateNavigation = true;
    Handle<Selectable> cancelSelection;
    bool hideCurrent = true;
    bool keepOnTopWhenHiding = true;
    LayerPriority layerPriority = LayerPriority::Normal;
    Handle<Selectable> defaultSelection;
    bool isInit = false;
    std::function<void(BaseScreen*)> onShow;
    std::function<void(BaseScreen*)> onHide;
    Handle<GameObject> selectedObject;
    std::function<void()> onAnimationOutEnd;
    bool isDuplicate = false;
    bool canBeDestroyed = false;
    bool isTransitioningIn = false;
    bool isTransitioningOut = false;
    bool isVisible = false;
    ScreenManager* screenManager = nullptr;
    CanvasGroup* canvasGroup = nullptr;
    // Builds a copy of this screen's object under `parent` for ShowPopup; screens that are never
    // copied leave it empty.
    std::function<BaseScreen*(GameObject* parent)> makeCopy;

    // Negative, zero or positive as this screen sorts below, with or above `other`; a missing
    // screen on either side counts as greater.
    virtual int CompareTo(const BaseScreen* other) const;

    void Initialize(ScreenManager* manager, bool isCopy);
    void OnActivated();
    void OnDeactivated(bool hide, bool destroy = false);
    bool IsTransitioning() const;
    void InteractionsEnabled(bool enabled);
    // What the back key does on this screen: select the cancel control, or press it.
    void Cancel();

    // Every screen's animations end by calling the matching end step; a screen that stays
    // transitioning holds the manager's queue.
    virtual void OnAnimationInEnd();
    virtual void OnAnimationOutEnd();

protected:
    virtual void OnShow() {}
    virtual void OnHide() {}
    // Without an animation of its own a screen ends its transition on the next frame.
    virtual void OnAnimationIn();
    virtual void OnAnimationOut();
};

class ScreenManager final : public Component {
public:
    static constexpr size_t CAPACITY = 50;

    Handle<BaseScreen> defaultScreen;
    bool alwaysOnSelection = false;
    bool instantCancelButton = false;
    BaseScreen* Current() const { return m_Current.get(); }
    std::function<void(BaseScreen*)> onScreenShow;
    std::function<void(BaseScreen*)> onScreenHide;

    BaseScreen* Show(const std::string& name) { return ShowScreen(name, false); }
    BaseScreen* Show(BaseScreen* screen) { return ShowScreen(screen, false); }
    BaseScreen* ShowScreen(const std::string& name, bool force = false);
    BaseScreen* ShowScreen(BaseScreen* screen, bool force = false);
    void ShowDefault(bool force = false);
    template <class T>
    T* ShowPopup(const std::string& name) {
        return dynamic_cast<T*>(ShowCopy(name));
    }
    void Hide();
    // A hide request for one screen: the current one as Hide; one still waiting on the stack (pushed
    // but not yet current, or covered) is taken off it, so it never shows.
    void Hide(BaseScreen* screen);
    void HideAll();
    void HideAllAndShow(const std::string& name);
    void HideAllAndShow(BaseScreen* screen);
    void AddPopup(const std::string& name, PopupAction action = PopupAction::NORMAL,
                  bool keepDuplicate = false);
    BaseScreen* GetScreenByName(const std::string& name);
    // On the stack, current or waiting.
    bool IsOnStack(const BaseScreen* screen) const;
    bool IsScreenAvailable(const std::string& name) const;
    void AddScreen(BaseScreen* screen);
    void RemoveScreen(const std::string& name);
    void Clean();
    void PrintCurrentScreens() const;
    // The stack from bottom to top.
    std::vector<BaseScreen*> Breadcrumbs() const;
    std::vector<BaseScreen*> ScreenQueue() const;
    int ScreenQueueCount() const { return static_cast<int>(m_ScreenQueue.size()); }

    bool screenQueueDirty() const { return m_ScreenQueueDirty; }
    // Runs a screen's delayed interaction switch on this manager's frame tasks.
    void SetInteractionsLater(BaseScreen* screen, bool enabled);

protected:
    void Start() override;
    void OnDestroy() override;

private:
    BaseScreen* ShowCopy(const std::string& name);
    BaseScreen* Registered(const std::string& name, const char* operation) const;
    void SortStack();
    void AdvancePopups();
    void RestoreBackupPopup();
    Task ProcessQueue();
    bool ApplyPendingSwitch();
    // What the selection upkeep would select or remember now; null when it has nothing to do.
    GameObject* SelectionToKeep() const;
    void KeepSelection();
    // A pass would change something: a request is pending or the selection needs upkeep.
    bool PassHasWork() const { return m_ScreenQueueDirty || SelectionToKeep(); }
    static void RemoveFirst(std::vector<Handle<BaseScreen>>& list, const BaseScreen* screen);

    Handle<BaseScreen> m_Current;
    std::map<std::string, Handle<BaseScreen>> m_ScreensList;
    std::vector<Handle<BaseScreen>> m_Stack;
    Handle<GameObject> m_LastSelection;
    bool m_ScreenQueueDirty = false;
    Handle<BaseScreen> m_ScreenToKill;
    Handle<BaseScreen> m_ScreenToKeepOnTop;
    Handle<BaseScreen> m_ScreenToShowInTheEnd;
    Handle<BaseScreen> m_CurrentScreen;
    std::vector<Handle<BaseScreen>> m_ScreenQueue;
    Handle<BaseScreen> m_BackupScreen;
};

// Registers a screen that is not a child of the manager (its own canvas, its own draw order). Every
// control under it gets a CancelTrigger, so the back key presses `cancelControl` whichever of them
// is selected; with no cancel control the back key does nothing on that screen. Call it while the
// scene is assembled, after the screen's controls exist.
void RegisterScreen(ScreenManager& manager, BaseScreen& screen, Selectable* cancelControl);

// One manager per type, found by the screens' owners without climbing the scene.
class Services {
public:
    static void Register(ScreenManager* manager, bool overwrite);
    static ScreenManager* Get();

private:
    static inline Handle<ScreenManager> s_Manager;
};

}  // namespace Tolm::ScreenMgr
