#pragma once

#include <memory>
#include <string>

#include "game/state/GameData.h"
#include "game/state/InstanceManager.h"

namespace engine {
struct AnimationClip;
}  // namespace engine

namespace Tamber {

class GameManager;

/// Holds the current pattern and kick style and lays the pattern out over the roster: every
/// juggler plays the kick style from its own point in the cycle. A countdown moves to the next
/// pattern every NewPatternCooldown seconds; the first layouts of WaveCrash and Daisy open the
/// floors and the shop.
class PatternManager : public InstanceManager<PatternManager> {
public:
    PatternType patternType = PatternType::Harmony;  ///< the current pattern
    GameManager* manager = nullptr;                   ///< found at creation
    GameData* data = nullptr;                         ///< the game controller's record
    int RandomAnimType = 0;                           ///< chosen kick style, 0 to 4
    float NewPatternCooldown = 0;                     ///< seconds left until the next change
    std::string AnimType = "JuggleKick";              ///< state name of the chosen kick style
    /// AnimType's clip, found where SetAnimType sets the name (none before: played by name).
    std::shared_ptr<const engine::AnimationClip> AnimTypeClip;

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDisable() override;

    void OnSetNewPattern();
    void OnReorganizePattern();
    void OnPatternBegin();

    void SelectNextPattern();
    void SetAnimType();
    void OrganizePattern();
    void PlayAnim(int index, const std::string& animType, float patternTiming);
    void ReorganizePattern();

    /// The start point in the cycle of juggler `i` of `n` in `pattern`.
    static float PatternTiming(PatternType pattern, int i, int n);
    /// The animation state of kick style 0..4, or nullptr for another value.
    static const char* KickStyleState(int style);
};

}  // namespace Tamber
