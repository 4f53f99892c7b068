#pragma once

#include <vector>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "game/state/GameData.h"

namespace Tamber {

class GameManager;

/// One office floor: its furniture and the smoke puffs shown when it lands.
class OfficeFloor : public engine::Component {
public:
    GameManager* manager = nullptr;                                    ///< found at creation
    GameData* data = nullptr;                                          ///< the game controller's record
    std::vector<engine::Ref<engine::GameObject>> particleSpawnPoints;  ///< where the puffs appear
    std::vector<engine::Ref<engine::GameObject>> allProps;             ///< the floor's furniture

    void Awake() override;

    /// A short smoke puff over every spawn point.
    void SpawnParticle();
    /// Shows the props on the active floor only.
    void CheckActiveFloor();
    void ShowProps();
    void HideProprs();

    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(OfficeFloor, particleSpawnPoints, allProps)
};

}  // namespace Tamber
