#pragma once

#include <type_traits>
#include <utility>

#include "engine/RuntimeApi.h"

namespace engine {

/// A callback that calls `method` on `target` with `bound` and then the callback's own
/// arguments while the target's object lives, and does nothing once it has been removed. For
/// listeners handed to services, buttons and tweens that may outlive the component.
template <class T, class C, class... MethodArgs, class... Bound>
auto WeakCallback(T* target, void (C::*method)(MethodArgs...), Bound... bound) {
    static_assert(std::is_base_of_v<C, T>, "the method must belong to the target's class");
    return [ref = Ref<T>(target), method, bound...](auto&&... args) {
        if (T* self = ref.Get()) (self->*method)(bound..., std::forward<decltype(args)>(args)...);
    };
}

}  // namespace engine
