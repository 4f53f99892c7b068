/*
 * Creates the interstitial, rewarded and banner ad objects from per-platform id lists, using one
 * stored index for all three. InitializeAds takes the index from GetAdUnitId; TryInitializeAd
 * picks the ids with it, falling back to entry 0, and InitializeAd calls the factory for the
 * current platform and swaps the object in. When this throws while offline, a connection listener
 * is kept in retryListener_, and RetryAdsInitialization runs the whole sequence again once a
 * connection is reported.
 */
#include "sdk/Scripts/IronSource/AdUnitManager.h"

#include <exception>

#include "sdk/InternetManager.h"
#include "sdk/Logger.h"
#include "store/PlayerPrefsPro.h"

using Orvel::SDK::InternetManager;
using Orvel::SDK::Logger;

namespace {
constexpr const char* kAdUnitIdKey = "adUnitId";
// Named by hand: inside a template the compiler's function name carries the template arguments.
constexpr const char* kTryInitializeAd = "TryInitializeAd";
}  // namespace

void AdUnitManager::Awake() { BecomeInstance(); }

void AdUnitManager::OnDestroy() {
    // 0 means no retry is registered. The listener captures a bare `this`, so it must be removed
    // before the component goes away.
    if (retryListener_)
        if (InternetManager* watchdog = InternetManager::Instance())
            watchdog->OnConnectionStatusChanged.Remove(retryListener_);
    retryListener_ = 0;
    ReleaseInstance();
}

int AdUnitManager::GetAdUnitId() {
    if (!PlayerPrefsPro::HasKey(kAdUnitIdKey)) {
        PlayerPrefsPro::SetInt(kAdUnitIdKey, 0);
        PlayerPrefsPro::Save();
        Logger::LogInfo("No stored adUnitId found, starting at 0");
        return 0;
    }
    // The caller gets the value from before the increment: with 3 stored it returns 3 and leaves
    // 4. Nothing bounds the number here; TryInitializeAd handles an index past the end of the
    // lists. A retry of InitializeAds comes through here too and advances it again.
    int stored = PlayerPrefsPro::GetInt(kAdUnitIdKey);
    PlayerPrefsPro::SetInt(kAdUnitIdKey, stored + 1);
    PlayerPrefsPro::Save();
    Logger::LogInfo("Stored adUnitId found: " + std::to_string(stored) + ", using it for the ad units");
    return stored;
}

void AdUnitManager::InitializeAds() {
    int index = GetAdUnitId();
    try {
        // An exception skips the ad types after it, while those already created stay in place
        // until a retry replaces them.
        TryInitializeAd(interstitialAdUnitIdAndroid, interstitialAdUnitIdIos, index, interstitial,
                        InitializeInterstitial, "interstitial");
        TryInitializeAd(rewardedAdUnitIdAndroid, rewardedAdUnitIdIos, index, rewarded, InitializeRewarded,
                        "rewarded");
        TryInitializeAd(bannerAdUnitIdAndroid, bannerAdUnitIdIos, index, banner, InitializeBanner, "banner");
        Logger::LogInfo("Ads initialized");
    } catch (const std::exception& error) {
        Logger::LogError(std::string("Ads initialization failed: ") + error.what());
        InternetManager* watchdog = InternetManager::Instance();
        // Online, the failure is not the network's: a retry would fail the same way.
        if (!watchdog || watchdog->GetIsConnected() || retryListener_) return;
        Logger::LogInfo("Waiting for internet connection to initialize ads...");
        retryListener_ =
            watchdog->OnConnectionStatusChanged.Add([this](bool isConnected) { RetryAdsInitialization(isConnected); });
    }
}

template <class Ad>
void AdUnitManager::TryInitializeAd(const std::vector<std::string>& androidIds, const std::vector<std::string>& iosIds,
                                    int adUnitId, std::shared_ptr<Ad>& adReference,
                                    const Initializer<Ad>& initializer, const std::string& adType) {
    // One index addresses both lists, so both must have entries on every platform.
    if (androidIds.empty() || iosIds.empty()) {
        Logger::LogWarning("No " + adType + " ad unit IDs provided. Skipping " + adType + " ad initialization.",
                           kTryInitializeAd);
        return;
    }
    // The index must fit both lists although only one id is used: with 3 Android and 5 iOS ids,
    // index 3 falls back to entry 0 on either platform.
    if (adUnitId >= 0 && static_cast<size_t>(adUnitId) < androidIds.size() &&
        static_cast<size_t>(adUnitId) < iosIds.size()) {
        InitializeAd(androidIds[adUnitId], iosIds[adUnitId], adReference, initializer);
        return;
    }
    Logger::LogWarning("Invalid adUnitId: " + std::to_string(adUnitId) + ". Using default ad unit ID 0 for " +
                       adType + ".",
                       kTryInitializeAd);
    InitializeAd(androidIds[0], iosIds[0], adReference, initializer);
}

template <class Ad>
void AdUnitManager::InitializeAd(const std::string& androidAdUnitId, const std::string& iosAdUnitId,
                                 std::shared_ptr<Ad>& ad, const Initializer<Ad>& adFactory) {
    // Without a factory, or with an empty id for the current platform, the existing ad is kept.
    // `ad` is assigned only after the factory returns, so a factory that throws also leaves the
    // old object in place and not destroyed.
    if (!adFactory) return;
    std::shared_ptr<Ad> previous = ad;
    if (platform == Platform::Android && !androidAdUnitId.empty())
        ad = adFactory(androidAdUnitId);
    else if (platform == Platform::Ios && !iosAdUnitId.empty())
        ad = adFactory(iosAdUnitId);
    // The object replaced is released: left alive it would go on loading and notifying.
    if (previous && previous != ad) previous->DestroyAd();
}

// The template bodies are in this source file, so these instantiations are what other source files
// link against; a further ad type used from outside needs its own.
template void AdUnitManager::TryInitializeAd(const std::vector<std::string>&, const std::vector<std::string>&, int,
                                             std::shared_ptr<platform::InterstitialAd>&,
                                             const Initializer<platform::InterstitialAd>&, const std::string&);
template void AdUnitManager::TryInitializeAd(const std::vector<std::string>&, const std::vector<std::string>&, int,
                                             std::shared_ptr<platform::RewardedAd>&,
                                             const Initializer<platform::RewardedAd>&, const std::string&);
template void AdUnitManager::TryInitializeAd(const std::vector<std::string>&, const std::vector<std::string>&, int,
                                             std::shared_ptr<platform::BannerAd>&,
                                             const Initializer<platform::BannerAd>&, const std::string&);

void AdUnitManager::RetryAdsInitialization(bool isConnected) {
    // A report of no connection leaves the listener registered, so the wait goes on.
    if (!isConnected) return;
    Logger::LogInfo("Internet connection established. Retrying ads initialization...");
    // Unregister first: the retry may fail offline again and register anew.
    if (InternetManager* watchdog = InternetManager::Instance()) watchdog->OnConnectionStatusChanged.Remove(retryListener_);
    retryListener_ = 0;
    InitializeAds();
}

void AdUnitManager::ToggleBanner(bool show) {
    // Without a banner the request is dropped and not stored for one created later.
    if (!banner) {
        Logger::LogWarning("Banner ads not initialized. Banner ads will not be toggled.");
        return;
    }
    if (show)
        banner->ShowAd();
    else
        banner->HideAd();
}
