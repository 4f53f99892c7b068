#pragma once

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "sdk/Scripts/Ads/AdBracketManager.h"
#include "sdk/Scripts/Ads/AdParameter.h"
#include "sdk/Singleton.h"

namespace OrvelSDK::Ads {

/// The ads policy: scene thresholds, the pre-interstitial period, the parameters in force and
/// the switch that turns ads off. One per process; it survives scene loads, and a second one
/// destroys itself when created. It must start before the interstitial controller starts.
class AdsManager : public Orvel::SDK::Singleton<AdsManager> {
public:
    int FIRST_AD_SCENE = 1;                        ///< rewarded ads and interstitials from this build index on
    int FIRST_INT_SCENE = 2;                       ///< interstitials are counted down and shown from this build index on
    int PRE_INTERSTITIAL_TIMER = 0;                ///< play seconds, once per install, before the first interstitial
    engine::Ref<AdBracketManager> adBracketManager;///< set in the scene
    AdParameter currentAdParameter;                ///< the parameters in force
    bool ADS_DISABLED = false;                     ///< while set, no interstitials and new banners are not loaded
    Event<bool> OnAdsToggled;                      ///< raised with true when ads were switched on

    void Awake() override;
    /// Takes the default bracket's parameters and follows the bracket manager's choices.
    void Start() override;
    void OnDestroy() override;

    AdParameter GetAdParameter() const { return currentAdParameter; }
    /// The host's switch for ads: ADS_DISABLED becomes !enable, then OnAdsToggled(enable).
    void ToggleAds(bool enable);

private:
    int bracketListener_ = 0;

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(AdsManager, FIRST_AD_SCENE, FIRST_INT_SCENE, PRE_INTERSTITIAL_TIMER, adBracketManager,
                        ADS_DISABLED)
};

}  // namespace OrvelSDK::Ads
