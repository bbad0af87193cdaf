// Controllers that exist once: found in the loaded scenes, or created on first use when they need
// nothing from a scene.
#pragma once
#include <cassert>
#include <string>
#include <string_view>

#include "engine/Engine.h"
#include "engine/Logger.h"
#include "base/BaseBehaviour.h"

namespace SingletonDetail {

// "Tolm::GameManager" for T = Tolm::GameManager, read from the compiler's signature text.
template <class T>
std::string QualifiedTypeName() {
    std::string_view s = __PRETTY_FUNCTION__;
    const std::string_view key = "T = ";
    const size_t start = s.find(key) + key.size();
    const size_t end = s.find_first_of(";]", start);
    return std::string(s.substr(start, end - start));
}

}  // namespace SingletonDetail

template <class T>
class Singleton : public BaseBehaviour {
public:
    // The registered instance, else the copy the loaded scenes hold. Only a controller that works
    // without scene-set references declares `static constexpr bool CREATED_ON_DEMAND = true;`
    // and is created bare when there is none; for any other that is a programmer error.
    // Main thread only, like every engine call: worker threads never reach a singleton.
    static T* Instance() {
        if (s_Instance) return s_Instance;
        Tolm::Engine& engine = Tolm::Engine::Get();
        s_Instance = engine.template FindObjectOfType<T>();
        if (!s_Instance) {
            if constexpr (!CreatedOnDemand()) {
                Logger::LogError(SingletonDetail::QualifiedTypeName<T>() +
                                 "::Instance() was read before its scene provided one");
                assert(false && "Singleton::Instance(): this controller comes from its scene, not on demand");
            }
            Tolm::GameObject* object =
                engine.CreateObject(SingletonDetail::QualifiedTypeName<T>() + " (Singleton)", nullptr,
                                    engine.scenes().activeScene());
            T* created = object->AddComponent<T>();
            s_Instance = created;
        }
        return s_Instance;
    }
    static bool s_InstanceExists() { return s_Instance != nullptr; }

protected:
    static void Instance(T* instance) { s_Instance = instance; }

    // A second copy is removed before it gets any further callback; a copy that an earlier
    // lookup already registered keeps itself.
    void Awake() override {
        T* self = static_cast<T*>(this);
        if (s_Instance && s_Instance != self) {
            engine().Destroy(&gameObject());
            return;
        }
        s_Instance = self;
    }

    void OnDestroy() override {
        BaseBehaviour::OnDestroy();
        if (s_Instance == static_cast<T*>(this)) s_Instance = nullptr;
    }

private:
    static constexpr bool CreatedOnDemand() {
        if constexpr (requires { T::CREATED_ON_DEMAND; })
            return T::CREATED_ON_DEMAND;
        else
            return false;
    }

    static inline T* s_Instance = nullptr;
};
