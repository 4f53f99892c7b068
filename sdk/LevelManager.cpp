#include "sdk/LevelManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"
#include "sdk/Scripts/Adjust/OrvelSDKEventsManager.h"
#include "store/PlayerPrefsPro.h"

namespace {

// The first levels are short so that a new player sees progress at once.
constexpr float kFirstLevelDurations[] = {60, 60, 60, 180, 180};

struct LevelRange {
    int lastLevel;
    float duration;
};
constexpr LevelRange kLevelRanges[] = {{10, 300}, {20, 420}, {30, 480}, {40, 600},
                                       {50, 720}, {60, 900}, {70, 1020}};
constexpr float kLastRangeDuration = 1200;  // level 71 and above
constexpr float kInvalidLevelDuration = 300;

}  // namespace

float LevelManager::Progress() const {
    if (currentLevelDuration <= 0) return 0;
    return std::clamp(1 - remainingTime / currentLevelDuration, 0.0f, 1.0f);
}

void LevelManager::Start() {
    LoadProgress();
    InitializeLevel(currentLevel, remainingTime);
}

void LevelManager::Update() {
    // Real time: the level keeps running while game time is paused.
    remainingTime -= runtime().time.unscaledDeltaTime;
    if (remainingTime <= 0) NextLevel();
    // The bar is only drawn (nothing in the game reads its fill), so an unwatched run skips it.
    if (!runtime().unobserved) ShowProgress();
}

void LevelManager::OnApplicationPause(bool paused) {
    if (paused) SaveProgress();
}

void LevelManager::OnApplicationQuit() { SaveProgress(); }

void LevelManager::InitializeLevel(int level, float startRemaining) {
    currentLevel = level;
    currentLevelDuration = GetLevelDuration(level);
    remainingTime = startRemaining < 0 ? 0 : std::min(startRemaining, currentLevelDuration);
    if (levelText) levelText->text = "Level " + std::to_string(currentLevel);
}

void LevelManager::NextLevel() {
    SendLevelCompleteEvent();
    currentLevel += 1;
    OrvelSDKEventsManager::Instance()->SendLevelStartEvents(std::to_string(currentLevel));
    // Time overdrawn in the old level is dropped.
    InitializeLevel(currentLevel, GetLevelDuration(currentLevel));
    SaveProgress();
}

float LevelManager::GetLevelDuration(int level) {
    if (level <= 0) return kInvalidLevelDuration;
    if (level <= 5) return kFirstLevelDurations[level - 1];
    for (const LevelRange& range : kLevelRanges)
        if (level <= range.lastLevel) return range.duration;
    return kLastRangeDuration;
}

void LevelManager::SaveProgress() {
    PlayerPrefsPro::SetInt(LevelKey, currentLevel);
    PlayerPrefsPro::SetFloat(TimeKey, remainingTime);
    PlayerPrefsPro::Save();
}

void LevelManager::LoadProgress() {
    if (PlayerPrefsPro::HasKey(LevelKey) && PlayerPrefsPro::HasKey(TimeKey)) {
        currentLevel = std::max(1, static_cast<int>(PlayerPrefsPro::GetInt(LevelKey)));
        remainingTime = std::clamp(PlayerPrefsPro::GetFloat(TimeKey), 0.0f, GetLevelDuration(currentLevel));
        return;
    }
    // A fresh install (or half a saved state): level 1 starts, and nothing is stored yet.
    currentLevel = 1;
    remainingTime = GetLevelDuration(1);
    OrvelSDKEventsManager::Instance()->SendLevelStartEvents("1");
}

void LevelManager::SendLevelCompleteEvent() {
    std::string levelName = std::to_string(currentLevel);
    AdjustLtvCollector* collector = AdjustLtvCollector::Instance();
    bool sentMilestone = collector && collector->SendLtvEvent(levelName);
    if (!sentMilestone) OrvelSDKEventsManager::Instance()->SendLevelCompleteEvents(levelName);
}

void LevelManager::AddLevels(int levelAmount, std::function<void(int)> onLevelChanged) {
    StartRoutine(AddLevelsRoutine(levelAmount, std::move(onLevelChanged)));
}

engine::Routine LevelManager::AddLevelsRoutine(int levelAmount, std::function<void(int)> onLevelChanged) {
    for (int step = 0; step < levelAmount; step++) {
        NextLevel();
        if (onLevelChanged) onLevelChanged(currentLevel);
        co_await engine::NextFrame();
    }
    SaveProgress();
}

void LevelManager::ShowProgress() {
    if (!progressBar || currentLevelDuration <= 0) return;
    // The square root fills the bar quickly at the start of a level and slowly towards its end.
    float elapsed = std::max(0.0f, 1 - remainingTime / currentLevelDuration);
    progressBar->fillAmount = std::min(1.0f, std::sqrt(elapsed));
}
