// The engine: owns the scene objects and every subsystem, and runs the frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "engine/Math.h"
#include "engine/ScreenSize.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Time.h"

namespace Tolm {

class AudioDevice;
class EventSystem;
class ObjectPool;
class Physics2D;
class Platform;
class Preferences;
class Random;
class RenderList;
class Resources;
class TaskScheduler;
class TextureStore;
class TweenManager;
struct DrawList;
struct PlatformServices;

struct EngineSettings {
    std::string assetsDir = "assets";
    std::string dataDir = ".";
    uint64_t seed = 1;
    bool headless = false;
    int screenWidth = SCREEN_WIDTH;  // logical pixels
    int screenHeight = REFERENCE_SCREEN_HEIGHT;
    Rect safeArea{0, 0, 0, 0};  // pixels, origin bottom left; empty means the whole screen
};

struct Screen {
    int width = SCREEN_WIDTH;
    int height = REFERENCE_SCREEN_HEIGHT;
    Rect safeArea;
    int targetFrameRate = 60;
};

class Engine {
public:
    Engine(Platform& platform, EngineSettings settings);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The one running engine; game code reaches its subsystems through it.
    static Engine& Get();
    static bool Exists();

    // One frame: input, Start/Update, tasks, LateUpdate, tweens, deferred work. Returns
    // whether anything visible may have changed, so a window can skip rendering.
    bool Frame(float deltaSeconds);
    // Real seconds until a frame could change anything without new input: 0 when one is needed
    // now (tweens running, Starts pending, a task waiting a frame or polling), else the time to
    // the nearest timed task wait; infinity when nothing waits on time. Update methods are not
    // known here: a caller skipping frames keeps them going while frames change things.
    double SecondsUntilFrameNeeded() const;
    // Time that passed without frames because none was needed: the clocks move on (game time
    // scaled), nothing runs, so timed waits stay on time and the next frame's step stays short.
    void SkipTime(double seconds) {
        if (!(seconds > 0)) return;
        m_Clock.time += seconds * double(m_Clock.timeScale);
        m_Clock.unscaledTime += seconds;
    }
    // The draw list of the scene as it is now, copied into out.
    void BuildDrawList(DrawList& out);
    // The same list, kept by the engine and valid until the next change of the scene.
    const DrawList& UpdateDrawList();
    // Focus lost or regained: delivered to every live component at once.
    void DispatchFocus(bool hasFocus);
    bool hasFocus() const { return m_HasFocus; }
    // Quitting as the window's close button does: focus lost, then the preferences saved.
    void RunQuitPath();

    GameObject* CreateObject(std::string name, GameObject* parent = nullptr, Scene* scene = nullptr);
    void Destroy(GameObject* object);
    void Destroy(Component* component);
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const;
    GameObject* FindObject(std::string_view name) const;

    const EngineSettings& settings() const { return m_Settings; }
    Platform& platform() { return m_Platform; }
    PlatformServices& services();
    AudioDevice& audio();
    Clock& clock() { return m_Clock; }
    const Clock& clock() const { return m_Clock; }
    Screen& screen() { return m_Screen; }
    Input& input() { return m_Input; }
    SceneManager& scenes() { return *m_Scenes; }
    TaskScheduler& tasks() { return *m_Tasks; }
    TweenManager& tweens() { return *m_Tweens; }
    Preferences& prefs() { return *m_Prefs; }
    Random& random() { return *m_Random; }
    Resources& resources() { return *m_Resources; }
    TextureStore& textures() { return *m_Textures; }
    EventSystem& eventSystem() { return *m_EventSystem; }
    Physics2D& physics() { return *m_Physics; }
    ObjectPool& pool() { return *m_Pool; }

    // Live and just-destroyed components in creation order; check destroyed() when iterating.
    const std::vector<Component*>& components() const { return m_Components; }

    // Visual setters bump this so a window knows the picture changed. With the object changed, the
    // draw list is built again where that object is drawn; without, it is sorted and built whole.
    void MarkVisualChange();
    void MarkVisualChange(GameObject& changed);
    // The draw list kept between frames, which BuildDrawList copies out.
    RenderList& renderList() { return *m_RenderList; }
    uint64_t visualVersion() const { return m_VisualVersion; }
    bool quitRequested() const { return m_QuitRequested; }
    void RequestQuit() { m_QuitRequested = true; }
    // Quits because the game cannot run; the app reports `reason` and exits with a failure.
    void Fail(std::string reason) {
        m_Failure = std::move(reason);
        m_QuitRequested = true;
    }
    const std::string& failure() const { return m_Failure; }
    bool inFrame() const { return m_InFrame; }

private:
    friend class GameObject;
    friend class Component;
    friend class SceneManager;
    void RegisterComponent(Component* component);
    void AwakeComponent(Component* component);
    void SetComponentEnabled(Component* component, bool enabled);
    void NotifyActivation(GameObject* object, bool active);
    void DestroyImmediateSubtree(GameObject* object);
    void KillComponent(Component* component);
    void RunStarts();
    void FreeDestroyed();
    // Calls `callback` on each started, active component of `list`, dropping those that turn out
    // to have none.
    template <class Call, class Skip>
    void Walk(std::vector<Component*>& list, Call call, Skip skip);
    Scene* SceneForNewObject(GameObject* parent, Scene* scene);

    Platform& m_Platform;
    EngineSettings m_Settings;
    Clock m_Clock;
    Screen m_Screen;
    Input m_Input;
    std::unique_ptr<SceneManager> m_Scenes;
    std::unique_ptr<TaskScheduler> m_Tasks;
    std::unique_ptr<TweenManager> m_Tweens;
    std::unique_ptr<Preferences> m_Prefs;
    std::unique_ptr<Random> m_Random;
    std::unique_ptr<Resources> m_Resources;
    std::unique_ptr<TextureStore> m_Textures;
    std::unique_ptr<EventSystem> m_EventSystem;
    std::unique_ptr<Physics2D> m_Physics;
    std::unique_ptr<ObjectPool> m_Pool;
    std::unique_ptr<RenderList> m_RenderList;

    std::vector<std::unique_ptr<GameObject>> m_Objects;
    std::vector<Component*> m_Components;  // creation order; dead entries swept at frame end
    // Started components that may have an Update (a LateUpdate), in creation order.
    std::vector<Component*> m_Updating;
    std::vector<Component*> m_LateUpdating;
    std::vector<Component*> m_PendingStart;
    std::vector<Component*> m_DeferredAwake;  // components added while a scene is being built
    int m_AwakeDeferDepth = 0;
    Scene* m_BuildingScene = nullptr;
    Scene* m_DefaultScene = nullptr;
    std::vector<std::unique_ptr<GameObject>> m_DeadObjects;
    std::vector<std::unique_ptr<Component>> m_DeadComponents;
    uint64_t m_NextSerial = 0;
    uint64_t m_VisualVersion = 1;
    bool m_HasFocus = true;
    bool m_QuitRequested = false;
    std::string m_Failure;
    bool m_InFrame = false;
    bool m_ShuttingDown = false;
    bool m_HasDestroyed = false;  // something died since the last sweep
};

template <class T>
T* Engine::FindObjectOfType(bool includeInactive) const {
    for (Component* c : m_Components) {
        if (c->destroyed()) continue;
        if (!includeInactive && !c->isActiveAndEnabled()) continue;
        if (auto* t = dynamic_cast<T*>(c)) return t;
    }
    return nullptr;
}

}  // namespace Tolm
