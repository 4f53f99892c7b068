#pragma once

#include <string>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "engine/Ui.h"
#include "game/state/GameData.h"

namespace Tamber {

class GameManager;

/// The pattern title: at each new pattern the panel slides to the middle of the screen, the
/// old title is erased and the new one typed letter by letter, and the panel slides back.
class PatternName : public engine::Component {
public:
    GameManager* manager = nullptr;         ///< found at creation
    GameData* data = nullptr;               ///< the game controller's record
    engine::Ref<engine::Text> PatternText;  ///< the title text; set in the scene
    engine::Ref<engine::GameObject> TopPos; ///< the panel's resting place; set in the scene
    engine::Ref<engine::GameObject> MidPos; ///< where the panel shows the title; set in the scene

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    void OnSetNewPattern();
    void OnPatternBegin();
    void OnReorganizePattern() {}

    /// Stops a running title animation and starts one with the current pattern's name.
    void CheckPatternName();
    /// The title animation: slide in, erase, type `newName`, slide back.
    engine::Routine UpdatePatternName(std::string newName);

    /// The name shown for a pattern.
    static const char* DisplayName(PatternType pattern);

    /// Seconds between two letters erased or typed.
    static constexpr float kLetterInterval = 0.04f;

private:
    void SetText(const std::string& text);
    engine::RoutineId title_;  ///< the running title animation, if any

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(PatternName, PatternText, TopPos, MidPos)
};

}  // namespace Tamber
