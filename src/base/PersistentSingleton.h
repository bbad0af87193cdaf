// A singleton whose scene object survives the loading of other scenes.
#pragma once
#include "base/Singleton.h"

template <class T>
class PersistentSingleton : public Singleton<T> {
protected:
    void Awake() override {
        Singleton<T>::Awake();
        if (this->destroyed()) return;
        Tolm::GameObject& object = this->gameObject();
        if (!object.parent()) this->engine().scenes().DontDestroyOnLoad(&object);
    }
};
