#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Animator.h"
#include "engine/Rendering.h"
#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "engine/Ui.h"
#include "game/state/GameData.h"
#include "game/state/JugglePlayers.h"

namespace Tamber {

class GameManager;
class PatternManager;

/// One juggler: a pair of players kicking a ball across the roster's centre. It shows its
/// level, earns money at every bounce and shows it as a floating text, drives the kick
/// animation speed from the tap boost, shows the fire trail and applies the chosen skin. Its
/// players, Man1 and Man2, come from the template.
class JuggleController : public JugglePlayers {
public:
    JuggleType juggleType = JuggleType::FirstLevel;  ///< level; set by the roster after creation
    GameManager* manager = nullptr;                   ///< found at creation
    GameData* data = nullptr;                         ///< the game controller's record
    float EarnAmount = 0;                             ///< money per bounce; recomputed every 0.1 s
    std::vector<engine::Ref<engine::GameObject>> AllBalls;  ///< ball of each level (template)
    std::vector<std::string> JuggleMaterials;               ///< outfit material of each level (template)
    std::vector<std::string> AllBallMeshes;                 ///< ball mesh of each skin (template)
    std::vector<std::string> AllBallMaterials;              ///< ball material of each skin (template)
    engine::Ref<engine::GameObject> CurrentBall;       ///< AllBalls[juggleType]
    engine::Ref<engine::GameObject> CurrentFireTrail;  ///< the current ball's second child
    bool SpawnEnable = false;     ///< this juggler creates the merged juggler at the end of a merge
    bool _canReorganize = false;  ///< may ask for a pattern resynchronisation
    engine::Animator* anim = nullptr;             ///< the juggler's own animation controller
    engine::Ref<engine::Image> SpeedSlider;       ///< the upgrade panel's speed meter
    engine::Ref<engine::Animator> Man1Anim;       ///< Man1's animator, found at start
    engine::Ref<engine::Animator> Man2Anim;       ///< Man2's animator, found at start
    ENGINE_SCENE_FIELDS(JuggleController, juggleType, AllBalls, JuggleMaterials, AllBallMeshes, AllBallMaterials,
                        Man1, Man2)

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

    /// Refreshes level look, earning and animation state.
    void SetJuggleProperties();
    void SetEarnAmount();
    /// One bounce: earns EarnAmount and shows it floating above the ball.
    void BounceEarnMoney();
    /// A player's kick: "1Man1" .. "5Man2" (kick number, player).
    void ManAnimTrigger(std::string_view whichMan);
    /// A 40 % chance to resynchronise the pattern, once per layout.
    void ReOrganizePattern();
    void ParticleControl();
    void CheckBallType();

    void OnAddJuggle() {}
    void OnMergeJuggle() {}

private:
    float SpeedFill() const;

    engine::Ref<engine::GameObject> striker_;      ///< the player whose kick the ball flies from
    engine::Ref<engine::Renderer> outfit1_;        ///< Man1's outfit, found at its first dressing
    engine::Ref<engine::Renderer> outfit2_;        ///< Man2's outfit, found at its first dressing
    engine::Ref<engine::GameObject> skinnedBall_;  ///< the ball whose components below were found
    engine::Ref<engine::MeshFilter> ballMesh_;
    engine::Ref<engine::Renderer> ballRenderer_;
    size_t shownLevel_ = SIZE_MAX;  ///< the level whose ball the balls were last set to show
    size_t shownBalls_ = 0;         ///< AllBalls.size() then
    engine::Ref<PatternManager> patterns_;  ///< PatternManager::Instance(), kept while it lives
};

}  // namespace Tamber
