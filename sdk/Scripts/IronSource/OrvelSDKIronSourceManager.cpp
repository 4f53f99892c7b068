#include "sdk/Scripts/IronSource/OrvelSDKIronSourceManager.h"

#include <string>
#include <utility>

#include "game/RewardedAds.h"

OrvelSDKIronSourceManager::Slot& OrvelSDKIronSourceManager::CurrentSlot() {
    return engine::Runtime::Current()->Global<Slot>();
}

OrvelSDKIronSourceManager* OrvelSDKIronSourceManager::Instance() { return CurrentSlot().instance.Get(); }

void OrvelSDKIronSourceManager::Awake() {
    CurrentSlot().instance = this;
    // The game cannot see the SDK: it asks through this handler, which finds the facade anew on
    // every request, so a request made without one is dropped without a trace.
    Tamber::RewardedAds::Install([](const std::string& reason, std::function<void()> onRewarded) {
        OrvelSDKIronSourceManager* facade = Instance();
        if (!facade || !facade->RewardedManager) return;
        facade->RewardedManager->ShowRewardedAd(reason, std::move(onRewarded));
    });
}

void OrvelSDKIronSourceManager::OnDestroy() {
    if (CurrentSlot().instance.Get() != this) return;
    CurrentSlot().instance = nullptr;
    Tamber::RewardedAds::Uninstall();
}
