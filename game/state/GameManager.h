#pragma once

#include <cstdint>
#include <vector>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "engine/SettledPosition.h"
#include "game/state/GameData.h"
#include "game/state/InstanceManager.h"

namespace Tamber {

/// The game controller: the shared record and play flags, the autosave ten times a second,
/// the pattern start, the jugglers' standing point and the office/stadium switch.
class GameManager : public InstanceManager<GameManager> {
public:
    GameData* data = nullptr;                              ///< the shared record; set in the scene
    GameState gameStateEnum = GameState::NormalState;      ///< BonusState while the bonus mode runs
    engine::Ref<engine::GameObject> activeFloor;           ///< office floor shown; set by the floor manager
    std::vector<engine::Ref<engine::GameObject>> AllJuggles;  ///< the roster, in creation order
    bool _canMerge = false;             ///< three jugglers of one level below the top exist
    bool _isAvailableToMerge = true;    ///< no merge under way
    bool _isFloorReady = true;          ///< no floor change under way
    engine::Ref<engine::GameObject> SpawnPoint;  ///< centre where the roster stands; set in the scene
    engine::Ref<engine::GameObject> Skyscraper;  ///< the office building; set in the scene
    engine::Ref<engine::GameObject> Stadium;     ///< the bonus stadium; set in the scene

    /// The record `manager` shares, or nullptr without one (a scene with no controller).
    static GameData* DataOf(const GameManager* manager) { return manager ? manager->data : nullptr; }
    static GameData* DataOf(const engine::Ref<GameManager>& manager) { return DataOf(manager.Get()); }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    /// Places SpawnPoint at the current floor's height (0 in the bonus mode).
    void SpawnPointUpdate();
    void HideAllJuggles();
    void UnhideAllJuggles();
    /// A smoke puff over both players of every juggler.
    void ManParticleSpawn();
    /// Broadcasts one of the four referee whistles, chosen at random.
    void RandomRefereeSound();

    void OnBonus();
    void OnBonusExit();

    /// 3.73 is the height of one office floor.
    static constexpr float kFloorHeight = 3.73f;

private:
    void SaveData();
    /// Takes the jugglers whose objects are gone out of AllJuggles.
    void DropGoneJuggles();

    engine::SettledPosition spawnPlace_;  ///< SpawnPoint's height, written every frame, mostly unchanged
    /// The runtime's RemovedCount when AllJuggles was last cleared of empty references. The roster
    /// is given only live objects, so until the count moves on none of its references is empty
    /// (checked in the sanitizer build).
    uint64_t rosterCheckedAt_ = UINT64_MAX;

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(GameManager, SpawnPoint, Skyscraper, Stadium)
};

}  // namespace Tamber
