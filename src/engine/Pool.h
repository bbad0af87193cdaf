// Reuses instances of templates: despawned objects are kept inactive and handed out again.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"

namespace Tolm {

class Engine;
class GameObject;

// What an editor would call a prefab: a name and the code that builds one instance.
struct ObjectTemplate {
    std::string name;
    std::function<GameObject*(GameObject* parent)> build;
};

class ObjectPool {
public:
    explicit ObjectPool(Engine& engine) : m_Engine(engine) {}

    // An instance under `parent` at the local position, active, reused when one is free.
    GameObject* Spawn(const ObjectTemplate& prefab, GameObject* parent, Vector3 localPosition);
    // Deactivates the instance at once (its tweens and tasks stop) and keeps it for reuse.
    void Despawn(GameObject* instance);
    bool IsSpawned(const GameObject* instance) const;
    int freeCount(const std::string& templateName) const;

private:
    struct Entry {
        Handle<GameObject> object;
        std::string templateName;
        bool spawned;
    };
    Engine& m_Engine;
    std::vector<Entry> m_Entries;
};

}  // namespace Tolm
