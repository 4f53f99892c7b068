#pragma once

#include <vector>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "game/state/GameData.h"

namespace Tamber {

class GameManager;

/// Shows the office floors, animates a move between floors, switches the floor arrows on once
/// the player may use them, and moves the game in and out of bonus mode.
class FloorManager : public engine::Component {
public:
    GameManager* manager = nullptr;                          ///< found at creation
    GameData* data = nullptr;                                ///< the game controller's record
    std::vector<engine::Ref<engine::GameObject>> AllFloors;  ///< the 20 office floors; index i is floor i + 1
    engine::Ref<engine::GameObject> ButtonFloorUp;           ///< up arrow; its animator has the bool "Active"
    engine::Ref<engine::GameObject> ButtonFloorDown;  ///< down arrow; its animator has the bool "Active"

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    /// Shows the floors up to the current one at once, without animation.
    void SetBeginningFloor();
    /// Shows the arrows that lead somewhere, once the floor arrows are unlocked.
    void CheckButtonActivation();

    /// FloorCount was raised: the new floor drops onto the stack.
    void OnFloorUp();
    /// FloorCount was lowered: the floor left is lifted away.
    void OnFloorDown();
    void OnBonus();
    void OnBonusExit();

    static constexpr int kTopFloor = 20;
    /// How far above its place a floor starts its drop, and how far it is lifted away.
    static constexpr float kFlightHeight = 20;
    static constexpr float kFlightSeconds = 0.4f;
    /// The jugglers reappear this long after a floor lands, so the puffs of the floor go first.
    static constexpr float kUnhideDelay = 0.2f;

private:
    engine::GameObject* Floor(int index) const;
    /// Rebuilds the roster in the new game state with a sound and smoke puffs.
    void SwitchGameState(GameState state);

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(FloorManager, AllFloors, ButtonFloorUp, ButtonFloorDown)
};

}  // namespace Tamber
