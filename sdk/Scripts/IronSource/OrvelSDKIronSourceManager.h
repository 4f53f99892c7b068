#pragma once

#include "engine/Runtime.h"
#include "sdk/Scripts/IronSource/IronSourceRewardedManager.h"

/// The ads facade: the SDK object the game reaches for rewarded ads. While it exists it serves
/// the game's rewarded requests (Tamber::RewardedAds) through its rewarded controller.
class OrvelSDKIronSourceManager : public engine::Component {
public:
    engine::Ref<IronSourceRewardedManager> RewardedManager;  ///< set in the scene, never changed

    /// The facade of the current runtime, or nullptr while none exists.
    static OrvelSDKIronSourceManager* Instance();

    void Awake() override;
    void OnDestroy() override;

private:
    struct Slot {
        engine::Ref<OrvelSDKIronSourceManager> instance;
    };
    static Slot& CurrentSlot();
};
