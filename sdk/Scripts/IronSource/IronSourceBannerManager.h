#pragma once

#include <memory>
#include <string>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "platform/AdMediation.h"
#include "sdk/Scripts/IronSource/IronSourceAdController.h"

namespace OrvelSDK::Ads {
class AdsManager;
}

/// The banner ad controller: creates the banner ad object for an ad unit id at the bottom centre
/// of the screen, loads it unless ads are off, reloads it when loading fails, and has the ad unit
/// manager show or hide it when the ads policy switches ads on or off. Banners send no analytics
/// events and are not counted for lifetime value.
class IronSourceBannerManager : public IronSourceAdController {
public:
    bool defaultBannerSize = true;  ///< the client's standard banner size; otherwise the custom size
    int bannerSizeWidth = 320;      ///< custom banner width
    int bannerSizeHeight = 50;      ///< custom banner height

    /// Follows the policy's ads switch.
    void Start() override;
    void OnDestroy() override;

    /// Creates the banner ad object for the id, subscribes to it and loads it unless ads are off
    /// (the factory of the ad unit manager). Throws platform::AdMediationError when the client refuses.
    std::shared_ptr<platform::BannerAd> InitializeBanner(const std::string& bannerAdUnitId);
    /// Starts loading the given banner object, or the ad unit manager's current one.
    void LoadBanner(std::shared_ptr<platform::BannerAd> bannerAd = nullptr);
    /// Listener of the policy's OnAdsToggled: shows the banner when ads were switched on, else
    /// hides it; a banner made while ads were off is loaded when they come on.
    void OnAdsToggled(bool toggle);
    /// Subscribes the notification handlers of the banner object.
    void HandleBannerEvents(platform::BannerAd& bannerAd);

    // Notifications of the banner ad object.
    void BannerOnAdLoadedEvent(const platform::AdInfo& info);
    void BannerOnAdLoadFailedEvent(const platform::AdError& error);
    void BannerOnAdDisplayed(const platform::AdInfo& info);
    void BannerOnAdShowFailedEvent(const platform::AdError& error, const platform::AdInfo& info);
    void BannerOnAdClickedEvent(const platform::AdInfo& info);

private:
    engine::Ref<OrvelSDK::Ads::AdsManager> policy_;  // whose OnAdsToggled we follow
    int toggleListener_ = 0;                         // 0: not subscribed
    std::weak_ptr<platform::BannerAd> unloaded_;     // made while ads were off, not loaded yet

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(IronSourceBannerManager, defaultBannerSize, bannerSizeWidth, bannerSizeHeight)
};
