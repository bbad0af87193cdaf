/*
 * Runs the object world frame by frame: input first, then pending Starts, Updates, tasks,
 * LateUpdates and tweens, with scene changes and the freeing of dead objects at the end. A
 * component enters through RegisterComponent, is awoken once its object is active, waits in
 * m_PendingStart and joins the walked lists after its Start. Destroying marks and notifies at
 * once, while FreeDestroyed later drops the pointers and then the memory. The component's flags
 * m_Awoken, m_EnableNotified, m_Started and m_Dead keep its callbacks in order, and each changes
 * before the callback it guards.
 */
#include "engine/Engine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/EventSystem.h"
#include "engine/FrameCode.h"
#include "engine/Physics.h"
#include "engine/Platform.h"
#include "engine/Pool.h"
#include "engine/Preferences.h"
#include "engine/Random.h"
#include "engine/RenderList.h"
#include "engine/Resources.h"
#include "engine/TaskScheduler.h"
#include "engine/TextureStore.h"
#include "engine/Tween.h"

namespace Tolm {

namespace {
// The one running engine: components reach their world through it, as scene code does.
Engine* s_Current = nullptr;
}  // namespace

#if defined(__ELF__)
// The ELF linker defines these two symbols at the start and end of the section named
// tolm_frame_code.
extern "C" const char __start_tolm_frame_code[];
extern "C" const char __stop_tolm_frame_code[];
#endif

TOLM_FRAME_CODE void PrefetchFrameCode() {
#if defined(__ELF__)
    constexpr uintptr_t LINE = 64;
    // Rounds down to the line holding the first byte: 0x1234 becomes 0x1200.
    uintptr_t line = reinterpret_cast<uintptr_t>(__start_tolm_frame_code) & ~(LINE - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(__stop_tolm_frame_code);
    const auto ask = [](uintptr_t at) { __builtin_prefetch(reinterpret_cast<const void*>(at), 0, 2); };
    // Eight a turn: the loop's own instructions stay few beside the prefetches.
    for (; line + 8 * LINE <= end; line += 8 * LINE)
        for (uintptr_t i = 0; i < 8; ++i) ask(line + i * LINE);
    // The lines left over, fewer than eight.
    for (; line < end; line += LINE) ask(line);
#endif
}

TOLM_FRAME_CODE Engine& Engine::Get() {
    assert(s_Current && "no engine is running");
    return *s_Current;
}

bool Engine::Exists() {
    return s_Current != nullptr;
}

Engine::Engine(Platform& platform, EngineSettings settings)
    : m_Platform(platform), m_Settings(std::move(settings)) {
    assert(!s_Current && "only one engine may run at a time");
    // Set before the subsystems are built, so Get() already works in their constructors, though
    // only subsystems made earlier can be used there.
    s_Current = this;
    m_Screen.width = m_Settings.screenWidth;
    m_Screen.height = m_Settings.screenHeight;
    m_Screen.safeArea = m_Settings.safeArea.width > 0 && m_Settings.safeArea.height > 0
                            ? m_Settings.safeArea
                            : Rect{0, 0, float(m_Screen.width), float(m_Screen.height)};
    m_Scenes = std::make_unique<SceneManager>(*this);
    m_Tasks = std::make_unique<TaskScheduler>(*this);
    m_Tweens = std::make_unique<TweenManager>(*this);
    m_Prefs = std::make_unique<Preferences>(m_Settings.dataDir, m_Platform.files());
    m_Random = std::make_unique<Random>(m_Settings.seed);
    m_Resources = std::make_unique<Resources>(m_Settings.assetsDir);
    m_Textures = std::make_unique<TextureStore>();
    m_EventSystem = std::make_unique<EventSystem>(*this);
    m_Physics = std::make_unique<Physics2D>(*this);
    m_Pool = std::make_unique<ObjectPool>(*this);
    m_RenderList = std::make_unique<RenderList>(*this);
}

Engine::~Engine() {
    m_ShuttingDown = true;
    m_Tasks->StopAll();
    m_Tasks->Collect();
    // Only roots are destroyed here, since each takes its whole subtree along.
    for (auto& object : m_Objects)
        if (!object->destroyed() && !object->parent()) Destroy(object.get());
    m_Tasks->Collect();
    FreeDestroyed();
    m_Pool.reset();
    m_Tweens.reset();
    m_Objects.clear();
    m_Scenes.reset();
    // Cleared last: the OnDisable and OnDestroy callbacks run above may still call Get().
    s_Current = nullptr;
}

PlatformServices& Engine::services() {
    return m_Platform.services();
}
AudioDevice& Engine::audio() {
    return m_Platform.audio();
}

TOLM_FRAME_CODE bool Engine::Frame(float deltaSeconds) {
    assert(!m_InFrame && "Frame is not re-entrant");
    m_InFrame = true;
    const uint64_t versionBefore = m_VisualVersion;
    // After an idle gap every line the frame walks is cold: those it is sure to read are asked
    // for at once, so they arrive together instead of one after another as each walk gets there.
    for (const Component* c : m_Updating) __builtin_prefetch(c);
    for (const Component* c : m_LateUpdating) __builtin_prefetch(c);
    m_Tasks->Prefetch();
    m_Tweens->Prefetch();
    PrefetchFrameCode();  // last: its many lines would hold up the few above
    // By now the components' first lines have come: the tables their calls below go through
    // are asked for too (the table's address is a polymorphic object's first word).
    for (const auto* list : {&m_Updating, &m_LateUpdating})
        for (const Component* c : *list) {
            const void* table;
            // Copying the bytes reads the table pointer without breaking the aliasing rules.
            std::memcpy(&table, static_cast<const void*>(c), sizeof table);
            __builtin_prefetch(table);
        }

    m_Clock.unscaledDeltaTime = deltaSeconds;
    // With timeScale 0.5 a step of 0.02 moves game time by 0.01; with 0 game time stands still
    // while frames and unscaled time go on.
    m_Clock.deltaTime = deltaSeconds * m_Clock.timeScale;
    m_Clock.time += m_Clock.deltaTime;
    m_Clock.unscaledTime += deltaSeconds;
    ++m_Clock.frameCount;

    // Input comes before Starts and Updates, so they see this frame's events.
    m_Input.BeginFrame();
    m_EventSystem->ProcessInput(m_Input);

    RunStarts();
    Walk(
        m_Updating, [](Component* c) { c->Update(); }, [](const Component* c) { return c->m_NoUpdate; });
    m_Tasks->RunFrame();
    Walk(
        m_LateUpdating, [](Component* c) { c->LateUpdate(); },
        [](const Component* c) { return c->m_NoLateUpdate; });
    m_Tweens->Update(m_Clock.deltaTime, deltaSeconds);

    m_Tasks->Collect();
    m_Scenes->ApplyPending();
    // Memory goes at the end of the frame rather than in Destroy, so the walks and callbacks above
    // can still read destroyed() on something that died on the way.
    if (m_HasDestroyed) FreeDestroyed();

    m_InFrame = false;
    // Input and running tweens count as a change even when no setter bumped the version.
    return m_VisualVersion != versionBefore || m_Input.hadEventsThisFrame() || m_Tweens->activeCount() > 0;
}

double Engine::SecondsUntilFrameNeeded() const {
    if (m_Tweens->activeCount() > 0 || !m_PendingStart.empty() || !m_DeferredAwake.empty()) return 0;
    return m_Tasks->SecondsUntilReady();
}

template <class Call, class Skip>
void Engine::Walk(std::vector<Component*>& list, Call call, Skip skip) {
    // The lists change only in RunStarts and at the end of the frame, never during a walk.
    bool dropped = false;
    for (size_t i = 0, n = list.size(); i < n; ++i) {
        Component* c = list[i];
        if (!c->isActiveAndEnabled()) continue;
        call(c);
        // The flag is set by the base Update or LateUpdate, so a component without an override is
        // called once and then dropped. An override must not call the base version, or it is
        // dropped too.
        dropped = dropped || skip(c);
    }
    // Dead components stay for FreeDestroyed, which sweeps them out of all the lists together.
    if (dropped) std::erase_if(list, [&](const Component* c) { return !c->destroyed() && skip(c); });
}

void Engine::DispatchFocus(bool hasFocus) {
    m_HasFocus = hasFocus;
    // Indexed, with the size read again each turn, because a callback may add components and make
    // the vector reallocate.
    for (size_t i = 0; i < m_Components.size(); ++i) {
        Component* c = m_Components[i];
        if (c->m_Awoken && c->isActiveAndEnabled()) c->OnApplicationFocus(hasFocus);
    }
}

void Engine::RunQuitPath() {
    // If focus is already lost the components have been told. Saving comes after, so preferences
    // written in the focus callbacks are kept.
    if (m_HasFocus) DispatchFocus(false);
    m_Prefs->Save();
}

// The parent's scene wins even over an explicit one, so a child is not in another scene than its
// parent; then come the given scene, the one being built, the active one and last a default.
Scene* Engine::SceneForNewObject(GameObject* parent, Scene* scene) {
    if (parent) return parent->scene();
    if (scene) return scene;
    if (m_BuildingScene) return m_BuildingScene;
    if (m_Scenes->activeScene()) return m_Scenes->activeScene();
    if (!m_DefaultScene) {
        m_Scenes->m_Scenes.push_back(std::make_unique<Scene>("Untitled", m_Scenes->m_NextHandle++));
        m_DefaultScene = m_Scenes->m_Scenes.back().get();
        m_DefaultScene->m_Loaded = true;
        // Once active, this scene is found by the check above, so later objects join it while it
        // stays active.
        m_Scenes->SetActiveScene(m_DefaultScene);
    }
    return m_DefaultScene;
}

GameObject* Engine::CreateObject(std::string name, GameObject* parent, Scene* scene) {
    assert(!(parent && parent->destroyed()) && "CreateObject under a destroyed parent");
    Scene* target = SceneForNewObject(parent, scene);
    // Held by pointer, so the object's address stays the same when the vector grows.
    m_Objects.push_back(std::make_unique<GameObject>(*this, target, std::move(name)));
    GameObject* object = m_Objects.back().get();
    if (parent) {
        object->m_Parent = parent;
        parent->m_Children.push_back(object);
        // Under an inactive parent the object starts inactive, and its components are not awoken
        // until it is activated.
        object->m_ActiveInHierarchy = parent->activeInHierarchy();
    } else {
        target->m_Roots.push_back(object);
    }
    MarkVisualChange();
    return object;
}

void Engine::RegisterComponent(Component* component) {
    m_RenderList->Restructure();
    // Serials rise in the order of m_Components; RunStarts sorts by them.
    component->m_Serial = m_NextSerial++;
    m_Components.push_back(component);
    if (m_AwakeDeferDepth > 0)
        m_DeferredAwake.push_back(component);
    else
        AwakeComponent(component);
}

void Engine::AwakeComponent(Component* c) {
    // An inactive object's component leaves here with m_Awoken still false, and NotifyActivation
    // tries again when the object becomes active.
    if (c->destroyed() || c->m_Awoken || !c->m_GameObject->activeInHierarchy()) return;
    c->m_Awoken = true;
    c->Awake();
    // A component that destroyed itself in Awake (a duplicate singleton) gets nothing more.
    if (c->destroyed() || !c->isActiveAndEnabled()) return;
    c->m_EnableNotified = true;
    c->OnEnable();
    if (!c->m_Started) m_PendingStart.push_back(c);
}

void Engine::SetComponentEnabled(Component* c, bool enabled) {
    m_RenderList->Touch(*c->m_GameObject);
    // Nothing is delivered before Awake or on an inactive object; the stored enabled flag is
    // looked at when either comes.
    if (!c->m_Awoken || !c->m_GameObject->activeInHierarchy()) return;
    if (enabled && !c->m_EnableNotified) {
        c->m_EnableNotified = true;
        c->OnEnable();
        if (!c->m_Started) m_PendingStart.push_back(c);
    } else if (!enabled && c->m_EnableNotified) {
        c->m_EnableNotified = false;
        // Tasks end before OnDisable runs, so it finds none of the earlier ones still going.
        m_Tasks->StopOwnedBy(c);
        c->OnDisable();
    }
}

void Engine::NotifyActivation(GameObject* object, bool active) {
    // Components added by the callbacks are left out, since RegisterComponent already looks after
    // them. Access by index survives the vector growing.
    const size_t count = object->m_Components.size();
    for (size_t i = 0; i < count; ++i) {
        Component* c = object->m_Components[i].get();
        if (c->destroyed()) continue;
        if (active) {
            if (!c->m_Awoken) {
                if (m_AwakeDeferDepth == 0) AwakeComponent(c);
            } else if (c->m_Enabled && !c->m_EnableNotified) {
                c->m_EnableNotified = true;
                c->OnEnable();
                if (!c->m_Started) m_PendingStart.push_back(c);
            }
        } else if (c->m_EnableNotified) {
            c->m_EnableNotified = false;
            m_Tasks->StopOwnedBy(c);
            c->OnDisable();
        }
    }
}

TOLM_FRAME_CODE void Engine::RunStarts() {
    // Start may create components whose Start also belongs before this frame's updates.
    while (!m_PendingStart.empty()) {
        std::vector<Component*> batch;
        // Taking the whole queue leaves m_PendingStart free to collect what these Starts create,
        // which the outer loop then picks up.
        batch.swap(m_PendingStart);
        for (Component* c : batch) {
            // A component disabled and enabled again before its Start is queued twice, and
            // m_Started drops the second entry. One inactive now is skipped and queued again by
            // its next OnEnable.
            if (c->m_Started || !c->isActiveAndEnabled()) continue;
            c->m_Started = true;
            c->Start();
            if (c->destroyed()) continue;
            // Walked from now on, in creation order as before; one never started costs nothing.
            for (auto* list : {&m_Updating, &m_LateUpdating}) {
                // Keeps the list sorted by serial: into 3, 7, 9 a component with serial 5 goes
                // before 7.
                auto later = std::upper_bound(
                    list->begin(), list->end(), c,
                    [](const Component* a, const Component* b) { return a->m_Serial < b->m_Serial; });
                list->insert(later, c);
            }
        }
    }
}

void Engine::KillComponent(Component* c) {
    if (c->destroyed()) return;
    m_Tasks->StopOwnedBy(c);
    m_HasDestroyed = true;
    m_RenderList->Restructure();
    const bool wasEnabled = c->m_EnableNotified;
    c->m_EnableNotified = false;
    // Marked dead, with its handles cut off, before the callbacks, so a Destroy from inside
    // OnDisable or OnDestroy returns at once.
    c->m_Dead = true;
    if (c->m_Life) c->m_Life->alive = false;
    if (wasEnabled) c->OnDisable();
    // A component that never had its Awake gets no OnDestroy either.
    if (c->m_Awoken) c->OnDestroy();
}

void Engine::DestroyImmediateSubtree(GameObject* object) {
    std::vector<GameObject*> order;
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->destroyed()) continue;
        order.push_back(o);
        // Pushed in reverse so the first child is popped first. For A with children B and C, and D
        // under B, the order is A, B, D, C.
        for (auto it = o->m_Children.rbegin(); it != o->m_Children.rend(); ++it) stack.push_back(*it);
    }
    m_Tweens->KillTarget(object, true);
    m_HasDestroyed = true;
    m_RenderList->Restructure();
    // The whole subtree is marked before any component is told, so each callback sees all of it as
    // destroyed and cannot destroy a part twice.
    for (GameObject* o : order) {
        o->m_Dead = true;
        if (o->m_Life) o->m_Life->alive = false;
    }
    for (GameObject* o : order)
        for (size_t i = 0; i < o->m_Components.size(); ++i) KillComponent(o->m_Components[i].get());
}

void Engine::Destroy(GameObject* object) {
    if (!object || object->destroyed()) return;
    if (object->m_Parent) {
        auto& siblings = object->m_Parent->m_Children;
        // Only the top object is unlinked; the links below it die with the subtree.
        siblings.erase(std::remove(siblings.begin(), siblings.end(), object), siblings.end());
    } else if (object->m_Scene) {
        auto& roots = object->m_Scene->m_Roots;
        roots.erase(std::remove(roots.begin(), roots.end(), object), roots.end());
    }
    DestroyImmediateSubtree(object);
    MarkVisualChange();
}

void Engine::Destroy(Component* component) {
    if (!component || component->destroyed()) return;
    KillComponent(component);
    MarkVisualChange();
}

// Returns the earliest created match among active objects, after a scan of all objects, or null if
// none fits.
GameObject* Engine::FindObject(std::string_view name) const {
    for (const auto& o : m_Objects)
        if (!o->destroyed() && o->activeInHierarchy() && o->name() == name) return o.get();
    return nullptr;
}

void Engine::FreeDestroyed() {
    if (!m_HasDestroyed) return;
    m_HasDestroyed = false;
    auto deadComponent = [](Component* c) { return c->destroyed(); };
    // The raw pointer lists are swept first, because the test reads through each pointer and needs
    // the component still in memory.
    for (auto* list : {&m_Components, &m_Updating, &m_LateUpdating})
        list->erase(std::remove_if(list->begin(), list->end(), deadComponent), list->end());
    m_PendingStart.erase(std::remove_if(m_PendingStart.begin(), m_PendingStart.end(), deadComponent),
                         m_PendingStart.end());
    for (auto& object : m_Objects) {
        // A dead object keeps its components and takes them along when it is freed.
        if (object->destroyed()) continue;
        auto& list = object->m_Components;
        for (auto& c : list)
            if (c->destroyed()) m_DeadComponents.push_back(std::move(c));
        // Removes the null entries left by moving the dead components out.
        list.erase(std::remove(list.begin(), list.end(), nullptr), list.end());
    }
    // Stable, so the living objects stay in creation order, which FindObject's choice rests on.
    auto firstDead = std::stable_partition(m_Objects.begin(), m_Objects.end(),
                                           [](const auto& o) { return !o->destroyed(); });
    std::move(firstDead, m_Objects.end(), std::back_inserter(m_DeadObjects));
    m_Objects.erase(firstDead, m_Objects.end());
    // Destructors run only now, when the engine's object and component lists no longer hold the
    // dead.
    m_DeadComponents.clear();
    m_DeadObjects.clear();
}

}  // namespace Tolm
