#pragma once

#include "engine/SettledPosition.h"
#include "game/state/GameData.h"
#include "game/state/GameManager.h"

namespace Tamber {

/// Moves the camera rig (its own object) toward the height of the current floor, or of the
/// stadium in the bonus mode, keeping its horizontal position.
class RotateCam : public engine::Component {
public:
    engine::Ref<GameManager> manager;  ///< found at creation; gives the game state
    GameData* data = nullptr;          ///< gives the current floor

    /// Rig height on the first floor and in the stadium.
    static constexpr float kBaseHeight = 23.5f;
    /// The share of the remaining distance covered per second (before clamping to one frame).
    static constexpr float kFollowRate = 5;

    void Awake() override;
    void Update() override;

    /// The height the rig moves toward.
    float TargetHeight() const;

private:
    engine::SettledPosition place_;  ///< the rig rests at its height between floor changes
};

}  // namespace Tamber
