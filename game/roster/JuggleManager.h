#pragma once

#include <vector>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "game/state/GameData.h"
#include "game/state/InstanceManager.h"

namespace Tamber {

class GameManager;
class JuggleController;

/// The roster: builds the floor's jugglers from the record's per-level counts, adds one per
/// purchase, merges three of a level into one of the next, rebuilds on every floor or state
/// change, and keeps the counts and merge flags up to date.
class JuggleManager : public InstanceManager<JuggleManager> {
public:
    GameManager* manager = nullptr;   ///< found at creation
    GameData* data = nullptr;         ///< the game controller's record
    float MergeActiveCooldown = 0;    ///< seconds left of the merge lock
    bool _canMergeCooldown = false;   ///< the lock releases the merge button when it runs out
    int loadIndex = 1;                ///< entry of the record's floors that holds the counts

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    void OnAddJuggle();
    void OnMergeJuggle();
    void OnFloorUp() {}
    void OnFloorDown() {}
    void OnLoadJuggles();

    /// Seconds a merge blocks the merge button at most.
    static constexpr float kMergeLock = 1.5f;

private:
    /// A merge between its start and the first recount after its three are gone.
    struct Merge {
        int level = 0;
        std::vector<engine::Ref<engine::GameObject>> jugglers;  ///< the three leaving
    };

    void LoadJuggles();
    void RepositionJuggles(bool isMerge = false);
    float SetAngleDegree() const;
    void CheckJuggleTypes();
    void CanMergeCheck();
    void RepositionMergedJuggles();
    void ApplyReorganizePattern();
    void ActivateAvailableMerge();

    std::vector<int32_t>& Counts();
    int MergeLevel() const;
    bool IsMerging(const engine::GameObject& juggle) const;
    void CountMergesAsDone();
    void ReleaseRefusedMerge();
    void MergeStep(const engine::Ref<engine::GameObject>& juggle, int level);
    void MergeSpin(const engine::Ref<engine::GameObject>& juggle, int level);
    void MergeEnd(const engine::Ref<engine::GameObject>& juggle, int level);
    void SpawnMerged(int level);

    std::vector<Merge> merges_;  ///< merges under way
    /// The roster's controllers in roster order, each found once, as the counts are taken twenty
    /// times a second; looked up again where the roster has changed (CheckJuggleTypes).
    std::vector<engine::Ref<JuggleController>> roster_;

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(JuggleManager, loadIndex)
};

}  // namespace Tamber
