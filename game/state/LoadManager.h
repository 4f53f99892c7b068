#pragma once

#include "engine/Object.h"

namespace Tamber {

class GameData;

/// The loader of the loading scene: restores the record, then opens the game scene.
class LoadManager : public engine::Component {
public:
    GameData* data = nullptr;  ///< the shared record; set in the scene

    void Awake() override;
    void Start() override;
    /// Switches to the game scene (build index 1).
    void LoadScene();
};

}  // namespace Tamber
