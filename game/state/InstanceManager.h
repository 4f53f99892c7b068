#pragma once

#include "engine/RuntimeApi.h"

namespace Tamber {

/// The component InstanceManager<T> found last, per runtime.
template <class T>
struct InstanceManagerCache {
    engine::Ref<T> ref;
};

/// Singleton accessor of the game's scene components: finds the one live component of type T
/// in the scene and caches it; a destroyed cached component counts as empty.
template <class T>
class InstanceManager : public engine::Component {
public:
    /// The live component of type T, or nullptr when the scene has none.
    static T* Instance() {
        engine::Ref<T>& cached = engine::Runtime::Current()->Global<InstanceManagerCache<T>>().ref;
        if (!cached) cached = engine::Runtime::Current()->FindObjectOfType<T>();
        return cached.Get();
    }
};

}  // namespace Tamber
