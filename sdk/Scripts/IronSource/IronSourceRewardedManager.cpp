#include "sdk/Scripts/IronSource/IronSourceRewardedManager.h"

#include <utility>

#include "sdk/Logger.h"

using Orvel::SDK::Logger;

void IronSourceRewardedManager::ShowRewardedAd(const std::string& reason, std::function<void()> OnRewarded) {
    if (!IsRewardedAvailable()) return;
    adReason = reason;
    OnAdWatched = std::move(OnRewarded);
    ShowCurrentAd();
}

bool IronSourceRewardedManager::IsRewardedAvailable() {
    // No rewarded ad object exists until the ad mediation service has started and made one.
    Logger::LogWarning("Rewarded ads not initialized. Rewarded ads are not available.");
    return false;
}

void IronSourceRewardedManager::ShowCurrentAd() {}

void IronSourceRewardedManager::OnAdEnded() {
    // Moved out first: the reward may start another request, which must not be cleared here.
    std::function<void()> watched = std::move(OnAdWatched);
    OnAdWatched = nullptr;
    if (watched) watched();
}

void IronSourceRewardedManager::RewardedVideoOnAdClosedEvent(const platform::AdInfo&) { OnAdEnded(); }

void IronSourceRewardedManager::RewardedVideoOnAdRewardedEvent(const platform::AdInfo&,
                                                               const platform::Reward&) {
    OnAdEnded();
}

void IronSourceRewardedManager::RewardedVideoOnAdShowFailedEvent(const platform::AdError&,
                                                                 const platform::AdInfo&) {}
