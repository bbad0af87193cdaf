/*
 * Implements the scene tree's nodes: linking, inherited active state, and transforms composed
 * along the parent chain. World values are not cached; each query walks m_Parent, so a change to
 * one node shows in its descendants without touching them. Active state is cached instead, and
 * UpdateActiveInHierarchy pushes it down when a node is toggled or moved. Changes to transform,
 * order or activity end by telling the engine that the picture has changed. Tree links are raw
 * pointers, so SetParent keeps m_Parent, the child or root lists and m_Scene in step.
 */
#include "engine/Object.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/FrameCode.h"

namespace Tolm {

namespace {
// Deeper chains than this take their upper part recursively.
constexpr int INVERSE_CHAIN_STEPS = 16;
}  // namespace

Vector2 GameObject::RotatePlane(Vector2 v, float degrees) {
    // Counter-clockwise for positive angles: {1, 0} turned by 90 degrees gives about {0, 1}.
    const float r = degrees * Mathf::PI / 180.0f;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

GameObject::GameObject(Engine& engine, Scene* scene, std::string name)
    : m_Engine(&engine), m_Scene(scene), m_Name(std::move(name)) {}

GameObject::~GameObject() = default;

Handle<GameObject> GameObject::handle() {
    // The token is shared by the handles made here and starts from the current state, so a first
    // handle taken after destruction does not start out alive.
    if (!m_Life) m_Life = std::make_shared<LifeToken>(LifeToken{!m_Dead});
    return {this, m_Life};
}

void GameObject::SetActive(bool active) {
    if (destroyed() || m_ActiveSelf == active) return;
    m_ActiveSelf = active;
    // Under an inactive parent this changes nothing further: the own flag is stored, and takes
    // effect when the parent becomes active.
    UpdateActiveInHierarchy(m_Parent ? m_Parent->m_ActiveInHierarchy : true);
    MarkVisualChange();
}

// A node's effective state is its own flag and its parent's effective state. When that result is
// unchanged the subtree is unchanged too, so the walk stops there.
void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && m_ActiveSelf;
    if (now == m_ActiveInHierarchy) return;
    m_ActiveInHierarchy = now;
    // Components get their flag before the engine is notified, so whatever the notification runs
    // sees this object's new state.
    for (const auto& c : m_Components) c->m_InActiveObject = now;
    m_Engine->NotifyActivation(this, now);
    // Walks a copy, since a notification that re-parents objects may change m_Children during the
    // loop.
    for (GameObject* child : std::vector<GameObject*>(m_Children))
        if (!child->destroyed()) child->UpdateActiveInHierarchy(now);
}

// Moves the node from one child or root list to the end of another, then repairs what depends on
// the parent: scene, optional world placement, active state.
void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
    assert(parent != this && "an object cannot be its own parent");
    if (destroyed() || parent == m_Parent) return;
    for (GameObject* p = parent; p; p = p->m_Parent) assert(p != this && "re-parenting would make a cycle");
    // Read before any link changes, because these three walk the old parent chain.
    const Vector3 worldPos = position();
    const Vector3 worldScale = lossyScale();
    const float worldRot = rotationZ();
    if (m_Parent) {
        auto& siblings = m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    } else if (m_Scene) {
        auto& roots = m_Scene->m_Roots;
        roots.erase(std::remove(roots.begin(), roots.end(), this), roots.end());
    }
    m_Parent = parent;
    if (parent) {
        parent->m_Children.push_back(this);
        // A subtree shares one scene, so all descendants follow. The explicit stack spares
        // recursion in deep trees.
        if (parent->m_Scene != m_Scene) {
            std::vector<GameObject*> stack{this};
            while (!stack.empty()) {
                GameObject* o = stack.back();
                stack.pop_back();
                o->m_Scene = parent->m_Scene;
                stack.insert(stack.end(), o->m_Children.begin(), o->m_Children.end());
            }
        }
    } else if (m_Scene) {
        m_Scene->m_Roots.push_back(this);
    }
    if (worldPositionStays) {
        // Solves the local values against the new parent. World scale 6 under a parent of scale 2
        // becomes local 3, and world rotation 90 under a parent at 30 becomes 60. An axis where
        // the parent's scale is 0 gets 0 instead of a division by zero.
        SetPosition(worldPos);
        const Vector3 ps = parent ? parent->lossyScale() : Vector3::one();
        m_LocalScale = {ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                        ps.z != 0 ? worldScale.z / ps.z : 0};
        m_LocalRotationZ = worldRot - (parent ? parent->rotationZ() : 0.0f);
    }
    // Runs once the links and placement are final, because it may notify the engine about this
    // object and its children.
    UpdateActiveInHierarchy(parent ? parent->m_ActiveInHierarchy : true);
    m_Engine->MarkVisualChange();
}

int GameObject::siblingIndex() const {
    // An object without a parent is looked up among its scene's roots, so it must have a scene.
    const auto& list = m_Parent ? m_Parent->m_Children : m_Scene->m_Roots;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

void GameObject::SetAsLastSibling() {
    auto& list = m_Parent ? m_Parent->m_Children : m_Scene->m_Roots;
    auto it = std::find(list.begin(), list.end(), this);
    if (it == list.end()) return;
    list.erase(it);
    list.push_back(this);
    m_Engine->MarkVisualChange();
}

// Takes one name per round: "a/b" looks for "a" with "b" left, then for "b" with nothing left.
// Among children of the same name the first one not destroyed is taken, with no return to try its
// namesakes.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* node = this;
    while (!path.empty() && node) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (GameObject* child : node->m_Children)
            if (!child->destroyed() && child->m_Name == part) {
                next = child;
                break;
            }
        node = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // An empty path never leaves this node and gives null, not the object itself.
    return const_cast<GameObject*>(node == this ? nullptr : node);
}

TOLM_FRAME_CODE void GameObject::SetLocalPosition(Vector3 p) {
    // Setting an equal value returns early, so it does not mark a visual change; the scale and
    // rotation setters do the same.
    if (p == m_LocalPosition) return;
    m_LocalPosition = p;
    MarkVisualChange();
}

void GameObject::SetLocalScale(Vector3 s) {
    if (s == m_LocalScale) return;
    m_LocalScale = s;
    MarkVisualChange();
}

void GameObject::SetLocalRotationZ(float degrees) {
    if (degrees == m_LocalRotationZ) return;
    m_LocalRotationZ = degrees;
    MarkVisualChange();
}

// Applies scale, rotation and offset of this object, then of each ancestor. With a local scale of
// 2 and position x = 5, an unrotated x = 3 becomes 11 in the parent's space.
TOLM_FRAME_CODE Vector3 GameObject::TransformPoint(Vector3 local) const {
    Vector2 xy{local.x, local.y};
    float z = local.z;
    for (const GameObject* o = this; o; o = o->m_Parent) {
        xy = o->PlaneToParent(xy);
        const float scaled = z * o->m_LocalScale.z;
        z = scaled + o->m_LocalPosition.z;
    }
    return {xy.x, xy.y, z};
}

TOLM_FRAME_CODE Vector3 GameObject::InverseTransformPoint(Vector3 world) const {
    // Root first: the chain is walked once upwards, then applied downwards.
    const GameObject* chain[INVERSE_CHAIN_STEPS];
    // The nearest 16 nodes fit in the array. In a chain of 20, the recursive call on the 17th node
    // converts the point through the upper 4 first.
    int count = 0;
    const GameObject* above = this;
    for (; above && count < INVERSE_CHAIN_STEPS; above = above->m_Parent) chain[count++] = above;
    const Vector3 top = above ? above->InverseTransformPoint(world) : world;
    Vector2 xy{top.x, top.y};
    float z = top.z;
    while (count > 0) {
        const GameObject* o = chain[--count];
        xy = o->PlaneFromParent(xy);
        const float r = z - o->m_LocalPosition.z;
        // A flattened axis cannot be undone; 0 keeps infinities out of the result.
        z = o->m_LocalScale.z != 0 ? r / o->m_LocalScale.z : 0.0f;
    }
    return {xy.x, xy.y, z};
}

TOLM_FRAME_CODE Vector3 GameObject::position() const {
    // The local position is already in the parent's space, so the walk starts at the parent and
    // skips this object's own scale and rotation.
    return m_Parent ? m_Parent->TransformPoint(m_LocalPosition) : m_LocalPosition;
}

TOLM_FRAME_CODE void GameObject::SetPosition(Vector3 world) {
    SetLocalPosition(m_Parent ? m_Parent->InverseTransformPoint(world) : world);
}

Vector3 GameObject::lossyScale() const {
    if (!m_Parent) return m_LocalScale;
    const Vector3 p = m_Parent->lossyScale();
    // A product per axis that ignores rotations along the chain.
    return {p.x * m_LocalScale.x, p.y * m_LocalScale.y, p.z * m_LocalScale.z};
}

float GameObject::rotationZ() const {
    return m_LocalRotationZ + (m_Parent ? m_Parent->rotationZ() : 0.0f);
}

void GameObject::AttachComponent(Component* component) {
    // The owner, active flag and draw role are filled in before RegisterComponent, so the engine
    // receives a component that is already linked to its object.
    component->m_GameObject = this;
    component->m_InActiveObject = m_ActiveInHierarchy;
    component->m_DrawRole = component->AsRenderer() ? DRAWS_SPRITE : component->AsCanvas() ? DRAWS_CANVAS : 0;
    m_DrawKinds |= component->m_DrawRole;
    m_Engine->RegisterComponent(component);
}

void GameObject::MarkVisualChange() {
    m_Engine->MarkVisualChange(*this);
}

}  // namespace Tolm
