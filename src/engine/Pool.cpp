/*
 * Hands out free instances by template name and builds one when none is free. Entries hold
 * handles, so an instance destroyed elsewhere reads as null and is dropped before the next build.
 */
#include "engine/Pool.h"

#include <algorithm>
#include <cassert>

#include "engine/Engine.h"
#include "engine/Tween.h"

namespace Tolm {

GameObject* ObjectPool::Spawn(const ObjectTemplate& prefab, GameObject* parent, Vector3 localPosition) {
    for (Entry& e : m_Entries) {
        GameObject* o = e.object.get();
        if (!o || e.spawned || e.templateName != prefab.name) continue;
        e.spawned = true;
        // Parent and position are set before activation, so code run by it sees the final place.
        // Local scale and rotation stay as the last use left them.
        o->SetParent(parent);
        o->SetLocalPosition(localPosition);
        o->SetActive(true);
        return o;
    }
    m_Entries.erase(
        std::remove_if(m_Entries.begin(), m_Entries.end(), [](const Entry& e) { return !e.object; }),
        m_Entries.end());
    GameObject* o = prefab.build(parent);
    assert(o && "a pool template must build an object");
    o->SetLocalPosition(localPosition);
    m_Entries.push_back({o->handle(), prefab.name, true});
    return o;
}

void ObjectPool::Despawn(GameObject* instance) {
    for (Entry& e : m_Entries) {
        if (e.object.get() != instance) continue;
        // A second Despawn of the same instance does nothing.
        if (!e.spawned) return;
        e.spawned = false;
        // Tweens are killed while the instance is still active, before it is switched off.
        m_Engine.tweens().KillTarget(instance, true);
        instance->SetActive(false);
        return;
    }
    assert(false && "Despawn of an object the pool did not spawn");
}

bool ObjectPool::IsSpawned(const GameObject* instance) const {
    for (const Entry& e : m_Entries)
        if (e.object.get() == instance) return e.spawned;
    return false;
}

int ObjectPool::freeCount(const std::string& templateName) const {
    return int(std::count_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) {
        // Destroyed instances still listed do not count as free.
        return e.object && !e.spawned && e.templateName == templateName;
    }));
}

}  // namespace Tolm
