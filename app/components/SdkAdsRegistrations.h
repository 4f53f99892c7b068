#pragma once

namespace app {

class ComponentRegistry;

/// The SDK's ads facade and ad controllers (OrvelSDKIronSourceManager,
/// IronSourceInterstitialManager, IronSourceRewardedManager, IronSourceBannerManager). Each
/// controller's optional field "adUnitManager" (a reference to the AdUnitManager) makes it that
/// manager's controller of its format: the manager's reference and creation operation are set.
void AddSdkAdsComponents(ComponentRegistry& registry);

}  // namespace app
