#pragma once

// Scene fields: the members of a component that a scene or template file may set, named once
// beside the class, as records name their JSON fields (engine/JsonRecord.h):
//
//     class FloorUp : public engine::Component {
//     public:
//         engine::Ref<engine::GameObject> BuyButton;
//         engine::Ref<engine::Text> CostText;
//         ENGINE_SCENE_FIELDS(FloorUp, BuyButton, CostText)
//     };
//
// The loader reads each by its member's type, under the member's name; a field the file does
// not name keeps its value.

#include <tuple>

#include "engine/JsonRecord.h"

#define ENGINE_SCENE_FIELDS(Type, ...)                                                   \
    static constexpr auto SceneFields() {                                                \
        return std::make_tuple(ENGINE_JSON_EXPAND(ENGINE_JSON_EACH(Type, __VA_ARGS__))); \
    }

namespace engine {

/// A component that names its scene fields with ENGINE_SCENE_FIELDS.
template <class T>
concept HasSceneFields = requires {
    T::SceneFields();
};

}  // namespace engine
