/*
 * Creates scenes by running registered builders and takes them down again. Asynchronous requests
 * wait in m_Pending until ApplyPending runs them in the order they were made, while LoadSceneNow
 * goes straight to Build. A scene being unloaded is only flagged at first and is dropped from
 * m_Scenes at the end of a later or the same ApplyPendingWork. The persistent scene stands apart:
 * neither a replacing load nor an unload touches it.
 */
#include "engine/Scene.h"

#include <algorithm>
#include <cassert>

#include "engine/Engine.h"
#include "engine/FrameCode.h"
#include "engine/Logger.h"

namespace Tolm {

std::vector<GameObject*> Scene::rootObjects() const {
    std::vector<GameObject*> out;
    for (GameObject* o : m_Roots)
        if (!o->destroyed()) out.push_back(o);
    return out;
}

SceneManager::SceneManager(Engine& engine) : m_Engine(engine) {}
SceneManager::~SceneManager() = default;

void SceneManager::Register(const std::string& name, Builder builder) {
    m_Builders[name] = std::move(builder);
}

// The caller and the queue share the status object, so the caller may drop it early. A load that
// fails also sets isDone, so failed has to be checked as well.
std::shared_ptr<const SceneLoad> SceneManager::LoadSceneAsync(const std::string& name, bool additive) {
    auto load = std::make_shared<SceneLoad>();
    m_Pending.push_back({name, additive, false, load});
    return load;
}

// The name is looked up only when the request is applied, so it can name a scene queued just
// before; an unknown name is then ignored.
void SceneManager::UnloadSceneAsync(const std::string& name) {
    m_Pending.push_back({name, true, true, nullptr});
}

Scene* SceneManager::LoadSceneNow(const std::string& name, bool additive) {
    return Build(name, additive, nullptr);
}

// Where several scenes share a name, the earliest created one that is not unloading is returned.
Scene* SceneManager::GetSceneByName(const std::string& name) const {
    for (const auto& s : m_Scenes)
        if (s->m_Name == name && !s->m_Unloading) return s.get();
    return nullptr;
}

// Moves a root object and everything below it into the persistent scene, which is created on first
// use. It is marked loaded by hand because it does not go through Build.
void SceneManager::DontDestroyOnLoad(GameObject* object) {
    assert(object && !object->parent() && "only a root object can survive scene loads");
    if (!m_Persistent) {
        m_Scenes.push_back(std::make_unique<Scene>("DontDestroyOnLoad", m_NextHandle++));
        m_Persistent = m_Scenes.back().get();
        m_Persistent->m_Loaded = true;
    }
    Scene* from = object->scene();
    if (from == m_Persistent) return;
    if (from)
        from->m_Roots.erase(std::remove(from->m_Roots.begin(), from->m_Roots.end(), object),
                            from->m_Roots.end());
    m_Persistent->m_Roots.push_back(object);
    // Each object stores its own scene pointer, so the whole subtree has to be changed, not just
    // the root.
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->m_Scene = m_Persistent;
        stack.insert(stack.end(), o->children().begin(), o->children().end());
    }
}

TOLM_FRAME_CODE void SceneManager::ApplyPending() {
    if (!m_Pending.empty() || m_AnyUnloading) ApplyPendingWork();
}

void SceneManager::ApplyPendingWork() {
    // Loads may queue further loads from Awake; those wait for the next frame's end.
    std::vector<Pending> work;
    // Swapping also keeps this loop valid: a request pushed onto m_Pending meanwhile cannot move
    // the entries being walked.
    work.swap(m_Pending);
    for (auto& p : work) {
        if (p.unload) {
            if (Scene* s = GetSceneByName(p.name)) Unload(s);
            continue;
        }
        Build(p.name, p.additive, p.load.get());
    }
    // Scenes whose objects are gone can go once nothing refers to them.
    m_Scenes.erase(std::remove_if(m_Scenes.begin(), m_Scenes.end(),
                                  [](const auto& s) { return s->m_Unloading && s->m_Roots.empty(); }),
                   m_Scenes.end());
    m_AnyUnloading =
        std::any_of(m_Scenes.begin(), m_Scenes.end(), [](const auto& s) { return s->m_Unloading; });
}

// Runs the builder for a name and returns the new scene, or null for an unknown name. That check
// comes before the unloading, so a misspelled replacing load leaves the current scenes as they
// are.
Scene* SceneManager::Build(const std::string& name, bool additive, SceneLoad* load) {
    auto it = m_Builders.find(name);
    if (it == m_Builders.end()) {
        Logger::LogError("Scene '" + name + "' couldn't be loaded: no such scene");
        if (load) {
            load->failed = true;
            load->isDone = true;
        }
        return nullptr;
    }
    if (!additive)
        for (auto& s : m_Scenes)
            if (s.get() != m_Persistent && !s->m_Unloading) Unload(s.get());

    m_Scenes.push_back(std::make_unique<Scene>(name, m_NextHandle++));
    Scene* scene = m_Scenes.back().get();
    // An active scene is normally kept on an additive load; the default scene gives way to the
    // first one built.
    if (!m_Active || m_Active->m_Unloading || m_Active == m_Engine.m_DefaultScene) m_Active = scene;

    // Saved and restored so that a builder may itself load a scene and then go on filling its own.
    Scene* outer = m_Engine.m_BuildingScene;
    m_Engine.m_BuildingScene = scene;
    ++m_Engine.m_AwakeDeferDepth;
    it->second(*scene);
    --m_Engine.m_AwakeDeferDepth;
    m_Engine.m_BuildingScene = outer;

    scene->m_Loaded = true;
    scene->m_LoadTime = m_Engine.clock().time;
    // Awake runs once the whole scene exists, so references set by the builder are in place.
    if (m_Engine.m_AwakeDeferDepth == 0) {
        std::vector<Component*> awake;
        awake.swap(m_Engine.m_DeferredAwake);
        for (Component* c : awake) m_Engine.AwakeComponent(c);
    }
    if (load) load->isDone = true;
    return scene;
}

void SceneManager::Unload(Scene* scene) {
    if (scene == m_Persistent || scene->m_Unloading) return;
    scene->m_Unloading = true;
    m_AnyUnloading = true;
    scene->m_Loaded = false;
    // rootObjects returns a copy, so the loop does not depend on m_Roots staying unchanged during
    // Destroy.
    for (GameObject* root : scene->rootObjects()) m_Engine.Destroy(root);
    scene->m_Roots.clear();
    // The earliest remaining ordinary scene becomes active, or none if there is no other.
    if (m_Active == scene) {
        m_Active = nullptr;
        for (auto& s : m_Scenes)
            if (!s->m_Unloading && s.get() != m_Persistent) {
                m_Active = s.get();
                break;
            }
    }
    if (m_Engine.m_DefaultScene == scene) m_Engine.m_DefaultScene = nullptr;
}

}  // namespace Tolm
