// Scene objects: a named node of the scene tree with a transform and components.
#pragma once
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"

namespace Tolm {

class Component;
class Engine;
class Scene;

class GameObject {
public:
    GameObject(Engine& engine, Scene* scene, std::string name);
    ~GameObject();
    // On a cache line, with the fields a frame reads (tree, transform, state) in its first two.
    static void* operator new(std::size_t size) { return ::operator new(size, std::align_val_t(64)); }
    static void operator delete(void* p) { ::operator delete(p, std::align_val_t(64)); }
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return m_Name; }
    void SetName(std::string name) { m_Name = std::move(name); }
    const std::string& tag() const { return m_Tag; }
    void SetTag(std::string tag) { m_Tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_Tag == tag; }

    bool activeSelf() const { return m_ActiveSelf; }
    bool activeInHierarchy() const { return m_ActiveInHierarchy; }
    void SetActive(bool active);

    // True from Destroy on: the object is gone for the game though its memory lives to the frame's end.
    bool destroyed() const { return m_Dead; }
    Handle<GameObject> handle();
    Engine& engine() const { return *m_Engine; }
    Scene* scene() const { return m_Scene; }

    GameObject* parent() const { return m_Parent; }
    const std::vector<GameObject*>& children() const { return m_Children; }
    // Keeps the local transform unless worldPositionStays, as an editor re-parent would.
    void SetParent(GameObject* parent, bool worldPositionStays = false);
    int siblingIndex() const;
    void SetAsLastSibling();
    // A direct child by name, or a path "a/b/c" of names.
    GameObject* Find(std::string_view path) const;

    // Transform. Rotation is about z only, in degrees, counter-clockwise positive.
    Vector3 localPosition() const { return m_LocalPosition; }
    void SetLocalPosition(Vector3 p);
    Vector3 localScale() const { return m_LocalScale; }
    void SetLocalScale(Vector3 s);
    float localRotationZ() const { return m_LocalRotationZ; }
    void SetLocalRotationZ(float degrees);
    Vector3 position() const;
    void SetPosition(Vector3 world);
    Vector3 lossyScale() const;
    float rotationZ() const;
    Vector3 TransformPoint(Vector3 local) const;
    Vector3 InverseTransformPoint(Vector3 world) const;
    // One level of TransformPoint (this object's space to its parent's) and of
    // InverseTransformPoint (back), in x and y: the two are made of these steps, so a caller
    // walking a chain itself for many points gets the same floats.
    Vector2 PlaneToParent(Vector2 local) const;
    Vector2 PlaneFromParent(Vector2 inParent) const;

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return m_Components; }

private:
    friend class Engine;
    friend class Scene;
    friend class SceneManager;
    friend class RenderList;
    static Vector2 RotatePlane(Vector2 v, float degrees);
    void AttachComponent(Component* component);
    void UpdateActiveInHierarchy(bool parentActive);
    void MarkVisualChange();
    static constexpr uint8_t DRAWS_SPRITE = 1, DRAWS_CANVAS = 2;

    GameObject* m_Parent = nullptr;
    Engine* m_Engine;
    Vector3 m_LocalPosition;
    Vector3 m_LocalScale = Vector3::one();
    float m_LocalRotationZ = 0;
    uint32_t m_DrawTouch = 0;  // the draw list's generation in which it last noted a change here
    bool m_ActiveSelf = true;
    bool m_ActiveInHierarchy = true;
    bool m_Dead = false;
    // Kinds of drawable attached (ever: a removed one leaves its bit), so the draw list's walks
    // look into the components of only the objects that may draw.
    uint8_t m_DrawKinds = 0;
    std::vector<std::unique_ptr<Component>> m_Components;
    std::vector<GameObject*> m_Children;
    Scene* m_Scene;
    std::shared_ptr<LifeToken> m_Life;  // made with the first handle
    std::string m_Name;
    std::string m_Tag = "Untagged";
};

}  // namespace Tolm

#include "engine/Component.h"

namespace Tolm {

inline Vector2 GameObject::PlaneToParent(Vector2 local) const {
    Vector2 v{local.x * m_LocalScale.x, local.y * m_LocalScale.y};
    if (m_LocalRotationZ != 0.0f) v = RotatePlane(v, m_LocalRotationZ);
    return {v.x + m_LocalPosition.x, v.y + m_LocalPosition.y};
}

inline Vector2 GameObject::PlaneFromParent(Vector2 inParent) const {
    Vector2 r{inParent.x - m_LocalPosition.x, inParent.y - m_LocalPosition.y};
    if (m_LocalRotationZ != 0.0f) r = RotatePlane(r, -m_LocalRotationZ);
    return {m_LocalScale.x != 0 ? r.x / m_LocalScale.x : 0.0f,
            m_LocalScale.y != 0 ? r.y / m_LocalScale.y : 0.0f};
}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent<T>: T must derive from Component");
    assert(!destroyed() && "AddComponent on a destroyed object");
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    m_Components.push_back(std::move(owned));
    AttachComponent(raw);
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : m_Components)
        if (!c->destroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !m_ActiveInHierarchy) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (GameObject* child : m_Children)
        if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !m_ActiveInHierarchy) return;
    for (const auto& c : m_Components)
        if (!c->destroyed())
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (GameObject* child : m_Children) child->GetComponentsInChildren<T>(out, includeInactive);
}

}  // namespace Tolm
