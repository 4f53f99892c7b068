#include "sdk/Scripts/Ads/AdsManager.h"

namespace OrvelSDK::Ads {

AdsManager::Slot& AdsManager::CurrentSlot() { return engine::Runtime::Current()->Global<Slot>(); }

AdsManager* AdsManager::Instance() { return CurrentSlot().instance.Get(); }

void AdsManager::Awake() {
    if (Instance()) {
        runtime().Destroy(gameObject());
        return;
    }
    CurrentSlot().instance = this;
    runtime().DontDestroyOnLoad(gameObject());
}

void AdsManager::Start() {
    if (!adBracketManager) return;
    currentAdParameter = adBracketManager->defaultAdBracket.adParameter;
    bracketListener_ = adBracketManager->OnAdBracketChanged.Add(
        [this](const AdBracket& bracket) { currentAdParameter = bracket.adParameter; });
}

void AdsManager::OnDestroy() {
    if (bracketListener_ && adBracketManager) adBracketManager->OnAdBracketChanged.Remove(bracketListener_);
    if (CurrentSlot().instance.Get() == this) CurrentSlot().instance = nullptr;
}

void AdsManager::ToggleAds(bool enable) {
    ADS_DISABLED = !enable;
    OnAdsToggled.Raise(enable);
}

}  // namespace OrvelSDK::Ads
