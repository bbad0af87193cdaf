// Named scenes of scene objects, loaded additively and asynchronously.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tolm {

class Engine;
class GameObject;

class Scene {
public:
    Scene(std::string name, int handle) : m_Name(std::move(name)), m_Handle(handle) {}
    const std::string& name() const { return m_Name; }
    bool isLoaded() const { return m_Loaded; }
    double loadTime() const { return m_LoadTime; }
    int handle() const { return m_Handle; }
    std::vector<GameObject*> rootObjects() const;

private:
    friend class Engine;
    friend class GameObject;
    friend class SceneManager;
    std::string m_Name;
    int m_Handle;
    bool m_Loaded = false;
    bool m_Unloading = false;
    double m_LoadTime = 0;
    std::vector<GameObject*> m_Roots;
};

struct SceneLoad {
    bool isDone = false;
    bool failed = false;
};

class SceneManager {
public:
    using Builder = std::function<void(Scene&)>;
    explicit SceneManager(Engine& engine);
    ~SceneManager();

    // The content layer registers one builder per scene name; loading runs it.
    void Register(const std::string& name, Builder builder);
    // Takes effect at the end of the frame; isDone reads true from then on.
    std::shared_ptr<const SceneLoad> LoadSceneAsync(const std::string& name, bool additive = true);
    void UnloadSceneAsync(const std::string& name);
    // Builds the scene at once (start-up and tests, outside a frame).
    Scene* LoadSceneNow(const std::string& name, bool additive = true);

    Scene* GetSceneByName(const std::string& name) const;
    Scene* activeScene() const { return m_Active; }
    void SetActiveScene(Scene* scene) { m_Active = scene; }
    const std::vector<std::unique_ptr<Scene>>& scenes() const { return m_Scenes; }
    // The scene that objects marked persistent live in; never unloaded.
    Scene* persistentScene() const { return m_Persistent; }
    void DontDestroyOnLoad(GameObject* object);

private:
    friend class Engine;
    struct Pending {
        std::string name;
        bool additive;
        bool unload;
        std::shared_ptr<SceneLoad> load;
    };
    void ApplyPending();
    void ApplyPendingWork();  // kept out of the frame's code: most frames have none
    Scene* Build(const std::string& name, bool additive, SceneLoad* load);
    void Unload(Scene* scene);

    Engine& m_Engine;
    std::map<std::string, Builder> m_Builders;
    std::vector<std::unique_ptr<Scene>> m_Scenes;
    std::vector<Pending> m_Pending;
    bool m_AnyUnloading = false;  // a scene waits for its objects to go before it is dropped
    Scene* m_Active = nullptr;
    Scene* m_Persistent = nullptr;
    int m_NextHandle = 1;
};

}  // namespace Tolm
