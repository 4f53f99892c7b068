#pragma once

#include <vector>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "game/state/GameData.h"

namespace Tamber {

class GameManager;

/// A set of building objects, hidden while bonus mode runs in the stadium.
class Building : public engine::Component {
public:
    GameManager* manager = nullptr;                          ///< found at creation
    GameData* data = nullptr;                                ///< the game controller's record
    std::vector<engine::Ref<engine::GameObject>> AllFloors;  ///< the objects shown or hidden

    void Awake() override;
    void Start() override;

    void CheckActivation();
    /// Sets every object of the list active or inactive.
    void FloorActivation(bool state);

    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(Building, AllFloors)
};

}  // namespace Tamber
