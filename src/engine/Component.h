// The base of everything attached to a scene object, with the callbacks the frame delivers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <memory>

#include "engine/Handle.h"
#include "engine/Task.h"

namespace Tolm {

class Camera;
class Canvas;
class CanvasGroup;
class Engine;
class GameObject;
class Graphic;
class Renderer;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    // Components start on a cache line, so that the frame's walks read one line of each.
    static void* operator new(std::size_t size) { return ::operator new(size, std::align_val_t(64)); }
    static void operator delete(void* p) { ::operator delete(p, std::align_val_t(64)); }
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *m_GameObject; }
    Engine& engine() const;
    bool enabled() const { return m_Enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return m_Enabled && m_InActiveObject && !m_Dead; }
    bool destroyed() const { return m_Dead; }

    Handle<Component> handle() { return {this, Life()}; }
    // Typed handle to this component; T must be this component's class or a base of it.
    template <class T>
    Handle<T> HandleAs() {
        return {static_cast<T*>(this), Life()};
    }

    // Runs the task's next steps once per frame until it ends, this component is disabled or
    // destroyed, or StopAllTasks. The task's first step has already run when it was created.
    TaskHandle StartTask(Task task);
    void StopAllTasks();

    // The kinds the draw list looks for in every frame, found without a dynamic_cast each.
    virtual Renderer* AsRenderer() { return nullptr; }
    virtual Canvas* AsCanvas() { return nullptr; }
    virtual CanvasGroup* AsCanvasGroup() { return nullptr; }
    virtual Graphic* AsGraphic() { return nullptr; }
    virtual Camera* AsCamera() { return nullptr; }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The frame stops calling these once it finds they are not overridden.
    virtual void Update() { m_NoUpdate = true; }
    virtual void LateUpdate() { m_NoLateUpdate = true; }
    virtual void OnDisable() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnDestroy() {}

private:
    friend class Engine;
    friend class GameObject;
    friend class RenderList;
    // The token handles share, made with the first handle: most components never hand one out.
    const std::shared_ptr<LifeToken>& Life();

    GameObject* m_GameObject = nullptr;
    uint64_t m_Serial = 0;  // creation order, which the frame's walks keep
    bool m_Enabled = true;
    bool m_Awoken = false;
    bool m_Started = false;
    bool m_EnableNotified = false;  // OnEnable delivered and OnDisable not yet
    bool m_NoUpdate = false;
    bool m_NoLateUpdate = false;
    bool m_Dead = false;
    bool m_InActiveObject = false;  // the object's activeInHierarchy, kept here for the walks
    // GameObject::DRAWS_SPRITE for a renderer, DRAWS_CANVAS for a canvas: the draw list finds its
    // units without a virtual call, whose tables are cold lines of their own.
    uint8_t m_DrawRole = 0;
    std::shared_ptr<LifeToken> m_Life;
};

}  // namespace Tolm
