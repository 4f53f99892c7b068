/*
 * Creates the banner object, starts its loads and shows or hides it as the ads policy switches.
 * The object returned by InitializeBanner is kept by AdUnitManager, and later steps fetch it back
 * from there, so a replaced banner is picked up without further wiring. A load result comes back
 * through the listener: success resets the shared back-off, failure schedules another LoadBanner.
 * With ads off, creation stops short of loading and the banner is remembered until OnAdsToggled
 * switches them on.
 */
#include "sdk/Scripts/IronSource/IronSourceBannerManager.h"

#include <algorithm>
#include <utility>

#include "engine/WeakCallback.h"
#include "sdk/Logger.h"
#include "sdk/Scripts/Ads/AdsManager.h"
#include "sdk/Scripts/IronSource/AdUnitManager.h"

using Orvel::SDK::Logger;
using OrvelSDK::Ads::AdsManager;

void IronSourceBannerManager::Start() {
    policy_ = AdsManager::Instance();
    // The lambda holds a plain this, so the handle must be kept for OnDestroy to remove the
    // listener before the controller goes away.
    if (policy_) toggleListener_ = policy_->OnAdsToggled.Add([this](bool toggle) { OnAdsToggled(toggle); });
}

void IronSourceBannerManager::OnDestroy() {
    // The handle is still 0 when Start found no policy, and then there is nothing to remove.
    if (toggleListener_ && policy_) policy_->OnAdsToggled.Remove(toggleListener_);
    toggleListener_ = 0;
}

void IronSourceBannerManager::OnAdsToggled(bool toggle) {
    AdUnitManager* units = AdUnitManager::Instance();
    if (!units) return;
    units->ToggleBanner(toggle);
    // Showing alone would leave a banner that was never loaded empty for the whole run.
    std::shared_ptr<platform::BannerAd> unloaded = unloaded_.lock();
    // The comparison skips a remembered banner that AdUnitManager has since replaced; the
    // replacement was handled by its own InitializeBanner call.
    if (toggle && unloaded && unloaded == units->banner) {
        // Cleared before loading, so switching ads off and on again shows the banner without a
        // second load from here.
        unloaded_.reset();
        LoadBanner(unloaded);
    }
}

std::shared_ptr<platform::BannerAd> IronSourceBannerManager::InitializeBanner(
    const std::string& bannerAdUnitId) {
    Logger::LogInfo("Initializing banner ads");
    platform::BannerConfig config;
    config.size = defaultBannerSize ? platform::BannerSize::Standard()
                                    : platform::BannerSize::Custom(bannerSizeWidth, bannerSizeHeight);
    const char* sizeMessage = defaultBannerSize ? "Banner ads initialized with default size"
                                                : "Banner ads initialized with custom size";
    config.position = platform::BannerPosition::BottomCenter;
    config.placement.clear();
    config.displayOnLoad = true;
    config.respectSafeArea = false;
    // Client and CreateBannerAd may throw; at this point neither unloaded_ nor any listener has
    // been touched, so the previous banner's state stays as it was.
    std::shared_ptr<platform::BannerAd> bannerAd = Client().CreateBannerAd(bannerAdUnitId, config);
    Logger::LogInfo(sizeMessage);
    // Subscribed before any load starts, so the load's result has a handler.
    HandleBannerEvents(*bannerAd);
    AdsManager* policy = AdsManager::Instance();
    // A missing policy counts as ads on, and the banner is loaded.
    if (policy && policy->ADS_DISABLED) {
        Logger::LogInfo("ads disabled, banner ads will not be loaded");
        unloaded_ = bannerAd;
    } else {
        Logger::LogInfo("Loading banner ads");
        // Passed explicitly because AdUnitManager can store the new banner only after this method
        // returns; a lookup here would find the old one or none.
        LoadBanner(bannerAd);
    }
    return bannerAd;
}

void IronSourceBannerManager::LoadBanner(std::shared_ptr<platform::BannerAd> bannerAd) {
    if (!bannerAd) {
        AdUnitManager* units = AdUnitManager::Instance();
        if (units) bannerAd = units->banner;
    }
    if (!bannerAd) {
        Logger::LogWarning("Banner ads not initialized. Banner ads will not be loaded.");
        return;
    }
    Logger::LogInfo("Loading banner ads");
    bannerAd->LoadAd();
}

void IronSourceBannerManager::HandleBannerEvents(platform::BannerAd& bannerAd) {
    Logger::LogInfo("Handling banner events");
    platform::BannerAdListener listener;
    listener.OnAdLoaded = engine::WeakCallback(this, &IronSourceBannerManager::BannerOnAdLoadedEvent);
    listener.OnAdLoadFailed = engine::WeakCallback(this, &IronSourceBannerManager::BannerOnAdLoadFailedEvent);
    listener.OnAdDisplayed = engine::WeakCallback(this, &IronSourceBannerManager::BannerOnAdDisplayed);
    listener.OnAdDisplayFailed =
        engine::WeakCallback(this, &IronSourceBannerManager::BannerOnAdShowFailedEvent);
    listener.OnAdClicked = engine::WeakCallback(this, &IronSourceBannerManager::BannerOnAdClickedEvent);
    bannerAd.SetListener(std::move(listener));
}

// --- notifications -------------------------------------------------------------------------------

void IronSourceBannerManager::BannerOnAdLoadedEvent(const platform::AdInfo& info) {
    ResetReloadBackoff();
    Logger::LogInfo("Banner Ad Loaded: " + info.ToString());
}

void IronSourceBannerManager::BannerOnAdLoadFailedEvent(const platform::AdError& error) {
    Logger::LogInfo("Banner Ad Load Failed: " + error.message);
    // Called without an argument, so the banner is looked up when the delay ends; one that
    // replaced the failed banner meanwhile is the one loaded.
    ScheduleReload([this] { LoadBanner(); });
}

void IronSourceBannerManager::BannerOnAdDisplayed(const platform::AdInfo& info) {
    Logger::LogInfo("Banner Ad Displayed: " + info.ToString());
}

void IronSourceBannerManager::BannerOnAdShowFailedEvent(const platform::AdError& error,
                                                        const platform::AdInfo&) {
    Logger::LogInfo("Banner Ad Show Failed: " + std::to_string(error.code) + " - " + error.message);
}

void IronSourceBannerManager::BannerOnAdClickedEvent(const platform::AdInfo& info) {
    Logger::LogInfo("Banner Ad Clicked: " + info.ToString());
}

// --- helpers -------------------------------------------------------------------------------------
