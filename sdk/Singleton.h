#pragma once

#include "engine/RuntimeApi.h"

namespace Orvel::SDK {

/// The per-runtime state of each singleton class T: its Instance.
template <class T>
struct SingletonRegistration {
    engine::Ref<T> instance;
};

/// The base of the SDK's process-wide components. The first T to wake becomes Instance and
/// survives scene loads; a T that wakes while another holds Instance destroys its object at once
/// and does nothing else. Instance is per runtime and empties when its holder is destroyed.
template <class T>
class Singleton : public engine::Component {
public:
    /// The registered T of the current runtime, or nullptr while none exists.
    static T* Instance() { return InstanceSlot().Get(); }

protected:
    /// Call first in Awake: false (the object is already marked for destruction) when another T
    /// holds Instance; otherwise this becomes Instance, kept across scene loads.
    bool BecomeInstance();
    /// Call in OnDestroy: empties Instance when this holds it, and says whether it did.
    bool ReleaseInstance();
    /// The registration itself, for a T that registers one it creates before it wakes.
    static engine::Ref<T>& InstanceSlot() {
        return engine::Runtime::Current()->Global<SingletonRegistration<T>>().instance;
    }
};

template <class T>
bool Singleton<T>::BecomeInstance() {
    engine::Ref<T>& slot = InstanceSlot();
    T* self = static_cast<T*>(this);
    if (slot && slot.Get() != self) {
        runtime().Destroy(gameObject());
        return false;
    }
    slot = self;
    runtime().DontDestroyOnLoad(gameObject());
    return true;
}

template <class T>
bool Singleton<T>::ReleaseInstance() {
    engine::Ref<T>& slot = InstanceSlot();
    if (slot.Get() != static_cast<T*>(this)) return false;
    slot = nullptr;
    return true;
}

}  // namespace Orvel::SDK
