// A reference that reads as null once its target is destroyed, whatever outlives what.
#pragma once
#include <memory>

namespace Tolm {

// Shared between an object and every handle to it; the object flips it when it dies.
struct LifeToken {
    bool alive = true;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target, std::shared_ptr<const LifeToken> life) : m_Target(target), m_Life(std::move(life)) {}
    template <class U>
    Handle(const Handle<U>& other) : m_Target(other.m_Target), m_Life(other.m_Life) {}

    T* get() const { return m_Life && m_Life->alive ? m_Target : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    template <class U>
    friend class Handle;
    T* m_Target = nullptr;
    std::shared_ptr<const LifeToken> m_Life;
};

}  // namespace Tolm
