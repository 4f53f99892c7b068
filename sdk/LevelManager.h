#pragma once

#include <functional>
#include <string>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "engine/Ui.h"

/// The SDK's level counter. The game has no levels of its own, so progress is measured in
/// play time: each level lasts a span of real time that grows with its number; when it runs
/// out the level is reported completed, the next one started, and the counter saved.
class LevelManager : public engine::Component {
public:
    engine::Ref<engine::Image> progressBar;  ///< fills with the level's progress; set in the scene, optional
    engine::Ref<engine::Text> levelText;     ///< "Level {n}"; set in the scene, optional
    int currentLevel = 1;                    ///< the level being played, from 1
    float currentLevelDuration = 0;          ///< seconds the current level lasts
    float remainingTime = 0;                 ///< seconds left in the current level

    static constexpr const char* LevelKey = "CurrentLevel";
    static constexpr const char* TimeKey = "RemainingTime";

    /// 1 − remainingTime / currentLevelDuration, within 0..1.
    float Progress() const;
    int CurrentLevel() const { return currentLevel; }

    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    void InitializeLevel(int level, float startRemaining);
    /// Completes the current level and starts the next with its full duration.
    void NextLevel();
    /// Seconds a level lasts.
    static float GetLevelDuration(int level);
    void SaveProgress();
    void LoadProgress();
    /// The level's milestone event when the collector has one for it, else the plain completion.
    void SendLevelCompleteEvent();
    /// Advances `levelAmount` levels, one per frame, telling `onLevelChanged` each new level;
    /// saves once more at the end.
    void AddLevels(int levelAmount, std::function<void(int)> onLevelChanged = {});

private:
    engine::Routine AddLevelsRoutine(int levelAmount, std::function<void(int)> onLevelChanged);
    void ShowProgress();

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(LevelManager, progressBar, levelText)
};
