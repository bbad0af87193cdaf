// Point queries against 2D colliders: which tagged area of the world is under a finger.
#pragma once
#include "engine/Component.h"
#include "engine/Math.h"

namespace Tolm {

class Engine;

class Collider2D : public Component {
public:
    // Whether the world point lies on or inside the collider.
    virtual bool OverlapPoint(Vector2 world) const = 0;
};

// A rectangle in the object's local units, following its position, scale and z rotation.
class BoxCollider2D final : public Collider2D {
public:
    Vector2 size() const { return m_Size; }
    void SetSize(Vector2 size) { m_Size = size; }
    Vector2 offset() const { return m_Offset; }
    void SetOffset(Vector2 offset) { m_Offset = offset; }

    bool OverlapPoint(Vector2 world) const override;

private:
    Vector2 m_Size{1, 1};
    Vector2 m_Offset;
};

class Physics2D {
public:
    explicit Physics2D(Engine& engine) : m_Engine(engine) {}

    // The active, enabled collider under the point; where several overlap, the most recently
    // created one wins. Null over empty space.
    Collider2D* OverlapPoint(Vector2 world) const;

private:
    Engine& m_Engine;
};

}  // namespace Tolm
