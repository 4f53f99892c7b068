#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "platform/AdMediation.h"
#include "sdk/Singleton.h"

class IronSourceInterstitialManager;
class IronSourceRewardedManager;
class IronSourceBannerManager;

/// Owns the latest interstitial, rewarded and banner ad objects. Once the mediation service has
/// started it picks the ad unit ids for the running platform (rotating through the scene's lists
/// by a stored counter) and has each controller create its ad object; a creation that fails
/// while offline is retried once the watchdog reports a connection. One per process; it
/// survives scene loads, and a second one destroys itself.
class AdUnitManager : public Orvel::SDK::Singleton<AdUnitManager> {
public:
    template <class Ad>
    using Initializer = std::function<std::shared_ptr<Ad>(const std::string& adUnitId)>;

    engine::Ref<IronSourceInterstitialManager> ironSourceInterstitialManager;  ///< set in the scene
    std::vector<std::string> interstitialAdUnitIdAndroid;
    std::vector<std::string> interstitialAdUnitIdIos;
    engine::Ref<IronSourceRewardedManager> ironSourceRewardedManager;          ///< set in the scene
    std::vector<std::string> rewardedAdUnitIdAndroid;
    std::vector<std::string> rewardedAdUnitIdIos;
    engine::Ref<IronSourceBannerManager> ironSourceBannerManager;              ///< set in the scene
    std::vector<std::string> bannerAdUnitIdAndroid;
    std::vector<std::string> bannerAdUnitIdIos;

    std::shared_ptr<platform::InterstitialAd> interstitial;  ///< current object; none until created
    std::shared_ptr<platform::RewardedAd> rewarded;          ///< current object; none until created
    std::shared_ptr<platform::BannerAd> banner;              ///< current object; none until created

    /// The controllers' creation operations (InitializeInterstitial, InitializeRewarded,
    /// InitializeBanner of the three controllers above), bound where the scene is wired. Each
    /// creates an ad object for the id, subscribes to it, starts loading it and returns it; it
    /// throws (platform::AdMediationError) when the client refuses. An unbound one creates nothing.
    Initializer<platform::InterstitialAd> InitializeInterstitial;
    Initializer<platform::RewardedAd> InitializeRewarded;
    Initializer<platform::BannerAd> InitializeBanner;

    /// Which platform's id lists are used; the build targets Android.
    enum class Platform { Android, Ios };
    Platform platform = Platform::Android;

    void Awake() override;
    void OnDestroy() override;

    /// Creates the three ad objects with one index from the stored counter; on a failure while
    /// offline, waits for the watchdog to report a connection and tries once more.
    void InitializeAds();
    std::shared_ptr<platform::InterstitialAd> GetCurrentInterstitialAd() const { return interstitial; }
    std::shared_ptr<platform::RewardedAd> GetCurrentRewardedAd() const { return rewarded; }
    std::shared_ptr<platform::BannerAd> GetCurrentBannerAd() const { return banner; }
    /// Shows or hides the banner (warning when there is none).
    void ToggleBanner(bool show);
    /// The index to use now: 0 at the first two creations, then one more at each creation.
    int GetAdUnitId();
    /// Fills `adReference` from the ids at `adUnitId` (index 0, with a warning, when it is out of
    /// range); skips the format with a warning when either list is empty.
    template <class Ad>
    void TryInitializeAd(const std::vector<std::string>& androidIds, const std::vector<std::string>& iosIds,
                         int adUnitId, std::shared_ptr<Ad>& adReference, const Initializer<Ad>& initializer,
                         const std::string& adType);
    /// Fills `ad` from the running platform's id when it is not empty, and releases the object
    /// it replaces.
    template <class Ad>
    void InitializeAd(const std::string& androidAdUnitId, const std::string& iosAdUnitId,
                      std::shared_ptr<Ad>& ad, const Initializer<Ad>& adFactory);
    /// The watchdog listener of a waiting retry: on a connection, creates the ads and stops listening.
    void RetryAdsInitialization(bool isConnected);

private:
    int retryListener_ = 0;  ///< handle with the watchdog while a retry waits; 0 otherwise

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(AdUnitManager, interstitialAdUnitIdAndroid, interstitialAdUnitIdIos,
                        rewardedAdUnitIdAndroid, rewardedAdUnitIdIos, bannerAdUnitIdAndroid,
                        bannerAdUnitIdIos)
};
