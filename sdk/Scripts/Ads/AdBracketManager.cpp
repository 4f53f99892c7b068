/*
 * Keeps one ad bracket in force and re-examines it on each scene load. The scene listener reads
 * the stored level and hands it to the update, which tests the current bracket first and scans the
 * list only when that one no longer applies. A new choice is stored and then raised to listeners.
 * Validity depends on the level and on the rewarded-ad count, which is fetched afresh for each
 * test that gets past the level check.
 */
#include "sdk/Scripts/Ads/AdBracketManager.h"

#include <string>

#include "sdk/Logger.h"
#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"
#include "store/PlayerPrefsPro.h"

using Orvel::SDK::Logger;

namespace OrvelSDK::Ads {

namespace {
// No component writes this key: the level stays 1 unless the store already holds it.
constexpr const char* kFakeLevelKey = "FakeLevel";
}  // namespace

void AdBracketManager::Start() {
    sceneListener_ = runtime().AddSceneLoadedListener([this](int buildIndex) { OnSceneLoaded(buildIndex); });
}

void AdBracketManager::OnDestroy() {
    // Handle 0 stands for "not registered", so destruction before Start removes nothing.
    if (sceneListener_) runtime().RemoveSceneLoadedListener(sceneListener_);
    sceneListener_ = 0;
}

void AdBracketManager::OnSceneLoaded(int /*buildIndex*/) { UpdateAdBracket(PlayerPrefsPro::GetInt(kFakeLevelKey, 1)); }

void AdBracketManager::UpdateAdBracket(int currentLevel) {
    // The current bracket is tested ahead of the list, so it holds even when an earlier entry has
    // begun to apply. With starting levels listed as 5, 1, the bracket chosen at level 1 stays at
    // level 5 until its rewarded-ad limit is reached.
    if (currentAdBracket && IsAdBracketValid(currentLevel, *currentAdBracket)) {
        Logger::LogInfo("Bracket level " + std::to_string(currentLevel) +
                        " is still valid, no need to update the bracket");
        return;
    }
    currentAdBracket = GetValidAdBracket(currentLevel);
    // Listeners get a reference to the stored copy, so currentAdBracket already shows the new
    // choice while they run.
    OnAdBracketChanged.Raise(*currentAdBracket);
    Logger::LogInfo("Current bracket updated to: " + std::to_string(currentAdBracket->startingLevel) +
                    " for level " + std::to_string(currentLevel));
}

const AdBracket& AdBracketManager::GetValidAdBracket(int currentLevel) {
    for (const AdBracket& bracket : adBrackets) {
        if (!IsAdBracketValid(currentLevel, bracket)) continue;
        Logger::LogWarning("Bracket found for level " + std::to_string(currentLevel) + ": " +
                           std::to_string(bracket.startingLevel));
        return bracket;
    }
    return defaultAdBracket;
}

bool AdBracketManager::IsAdBracketValid(int currentLevel, const AdBracket& adBracket) {
    bool reached = currentLevel >= adBracket.startingLevel;
    Logger::LogInfo("Checking level for bracket " + std::to_string(adBracket.startingLevel) + ": " +
                    std::to_string(currentLevel) + " - " + (reached ? "True" : "False"));
    if (!reached) {
        Logger::LogInfo("Level " + std::to_string(currentLevel) + " is not in bracket " +
                        std::to_string(adBracket.startingLevel));
        return false;
    }
    int watched = WatchedRewardedAds();
    Logger::LogInfo("Watching rewarded ads: " + std::to_string(watched) +
                    " - Required: " + std::to_string(adBracket.requiredRewarded));
    // With requiredRewarded 3, the bracket applies at 0, 1 or 2 watched ads and ends at the third.
    return watched < adBracket.requiredRewarded;
}

int AdBracketManager::WatchedRewardedAds() const {
    // The scene's collector, else the registered one: the collector may live in another SDK file.
    const AdjustLtvCollector* collector = adjustLtvCollector ? adjustLtvCollector.Get() : AdjustLtvCollector::Instance();
    // Without a collector the count is 0, so the level alone decides for brackets that require at
    // least one ad.
    return collector ? collector->GetTotalRewardedAdsViewed() : 0;
}

}  // namespace OrvelSDK::Ads
