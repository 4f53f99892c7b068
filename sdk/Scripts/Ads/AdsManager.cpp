/*
 * Holds the ad parameters in force, copying first the default bracket's and then those of each
 * bracket announced.
 */
#include "sdk/Scripts/Ads/AdsManager.h"

namespace OrvelSDK::Ads {

void AdsManager::Awake() { BecomeInstance(); }

void AdsManager::Start() {
    if (!adBracketManager) return;
    currentAdParameter = adBracketManager->defaultAdBracket.adParameter;
    bracketListener_ = adBracketManager->OnAdBracketChanged.Add(
        [this](const AdBracket& bracket) { currentAdParameter = bracket.adParameter; });
}

void AdsManager::OnDestroy() {
    if (bracketListener_ && adBracketManager) adBracketManager->OnAdBracketChanged.Remove(bracketListener_);
    ReleaseInstance();
}

void AdsManager::ToggleAds(bool enable) {
    // Set before the raise, so a listener that reads the flag sees the new state.
    ADS_DISABLED = !enable;
    OnAdsToggled.Raise(enable);
}

}  // namespace OrvelSDK::Ads
