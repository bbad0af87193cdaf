// The base of the game's scene components: on destruction it lets go of what it referenced.
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"

namespace ReferenceRelease {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsArray : std::false_type {};
template <class T, size_t N>
struct IsArray<std::array<T, N>> : std::true_type {};
template <class T>
struct IsAtomic : std::false_type {};
template <class T>
struct IsAtomic<std::atomic<T>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};

// Lists are emptied, arrays keep their length with every element reset, maps are emptied,
// other non-primitive fields return to their zero value; numbers and booleans keep theirs.
template <class T>
void Release(T& field) {
    if constexpr (IsVector<T>::value || IsMap<T>::value) {
        field.clear();
    } else if constexpr (IsArray<T>::value) {
        for (auto& element : field) element = typename T::value_type{};
    } else if constexpr (std::is_arithmetic_v<T> || IsAtomic<T>::value) {
        // primitives keep their last values (an atomic one may still be read by a worker)
    } else {
        field = T{};
    }
}

// A shared list is emptied for every holder, as the release acts on the container itself.
template <class T>
void Release(std::shared_ptr<std::vector<T>>& field) {
    if (field) field->clear();
    field.reset();
}

}  // namespace ReferenceRelease

class BaseBehaviour : public Tolm::Component {
public:
    struct ReleasedField {
        const void* at;
        size_t size, align;
    };
    // Releases now and tells `listener` of every field the release lists, so a test can find
    // one a class forgot to list.
    void ReleaseReferencesListening(const std::function<void(const ReleasedField&)>& listener) {
        m_ReleaseListener = &listener;
        ReleaseReferences();
        m_ReleaseListener = nullptr;
    }

protected:
    // Classes with their own destruction step call this one first.
    void OnDestroy() override;
    // Each class lists its own fields here (and calls its base class's version first).
    virtual void ReleaseReferences() {}

    template <class... Fields>
    void ReleaseFields(Fields&... fields) const {
        if (m_ReleaseListener) ((*m_ReleaseListener)({&fields, sizeof(Fields), alignof(Fields)}), ...);
        (ReferenceRelease::Release(fields), ...);
    }

private:
    const std::function<void(const ReleasedField&)>* m_ReleaseListener = nullptr;
};
