#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "platform/AdMediation.h"
#include "platform/Analytics.h"
#include "sdk/Scripts/Ads/AdBracket.h"
#include "sdk/Scripts/IronSource/IronSourceAdController.h"

namespace OrvelSDK::Ads {
class AdBracketManager;
class AdsManager;
}

/// The interstitial ad controller: creates the interstitial ad object for an ad unit id and keeps
/// it loaded, and paces interstitials by two timers: a one-time pre-interstitial period of play per
/// installation, then a countdown of INTERSTITIAL_INTERVAL seconds after which every frame asks
/// for a show until one is ready. Policy values are read from the ads policy at each use; the ad
/// object is held by the ad unit manager.
class IronSourceInterstitialManager : public IronSourceAdController {
public:
    bool sendAdEvents = true;                        ///< whether ad events go to analytics
    bool resetInterstitialTimerOnSceneLoad = false;  ///< every scene load restarts the countdown
    std::string autoShowInterstitialReason = "Auto Show Interstitial";  ///< reason of automatic shows
    std::function<void()> OnAdWatched;  ///< end-of-ad callback of the last show
    float interstitialTimer = 0;        ///< the countdown; due at or below 0
    static constexpr const char* PRE_INT_TIMER_PREF = "pre_int_timer";  ///< 1 once the pre-period is over
    bool isPreIntTimerPassed = false;  ///< the pre-period is over for this install
    float preIntTimer = 0;             ///< play seconds of the pre-period this run
    std::string adReason;              ///< reason of the last show, sent with the ad events

    void Start() override;
    /// Pre-period, then countdown and a show request every frame (see IsInterstitialAvailable).
    void Update() override;
    void OnDestroy() override;

    /// Creates the interstitial ad object for the id, subscribes to it and starts loading it (the
    /// factory of the ad unit manager). Throws platform::AdMediationError when the client refuses.
    std::shared_ptr<platform::InterstitialAd> InitializeInterstitial(const std::string& interstitialAdUnitId);

    /// Shows the current interstitial when it is available; otherwise runs `OnEnded` at once only
    /// when `forceOnEnded` is set. `forceTimer` skips the countdown, not the scene or ready checks.
    void ShowInterstitialAd(const std::string& reason, bool forceTimer = false, bool forceOnEnded = false,
                            std::function<void()> OnEnded = {});
    /// Ads on, countdown run out (or forced), an ad scene, an interstitial scene and a ready ad.
    bool IsInterstitialAvailable(bool forceTimer);
    /// The current interstitial object is ready (warning when there is none). Throws
    /// std::runtime_error when there is no ad unit manager.
    bool IsInterstitialReady();

    // Policy readers; each throws std::runtime_error when there is no ads policy.
    int GetInterstitialInterval();
    int GetPreInterstitialTimer();
    bool IsAutoShowInterstitialEnabled();
    bool IsLevelInterstitialEnabled();
    int GetFirstAdScene();
    int GetInterstitialFirstLevel();

    float GetNextInterstitialTimer() const { return interstitialTimer; }
    bool IsTimeToShowInterstitial() const { return interstitialTimer <= 0; }
    /// The stored pre-period flag is present and 1.
    bool IsPreInterstitialTimerPassed();
    /// The active scene's build index is at least FIRST_AD_SCENE.
    bool IsPassedAdsScene();
    /// The active scene's build index is at least FIRST_INT_SCENE.
    bool IsCorrectInterstitialScene();

    /// Starts loading the given ad object, or the ad unit manager's current one.
    void LoadInterstitial(std::shared_ptr<platform::InterstitialAd> interstitialAd = nullptr);
    /// Runs and clears the pending callback, then restarts the countdown.
    void OnAdEnded();
    void ResetInterstitialTimerOnBracketChange(const OrvelSDK::Ads::AdBracket& adBracket);
    void OnSceneLoaded(int buildIndex);

    // Notifications of the interstitial ad object.
    void InterstitialOnAdLoadFailed(const platform::AdError& error);
    void InterstitialOnAdClickedEvent(const platform::AdInfo& info);
    void InterstitialOnAdOpenedEvent(const platform::AdInfo& info);
    void InterstitialOnAdShowFailedEvent(const platform::AdError& error, const platform::AdInfo& info);
    void InterstitialOnAdClosedEvent(const platform::AdInfo& info);
    void InterstitialOnAdReadyEvent(const platform::AdInfo& info);

private:
    // The show, the availability check and the scene checks with a policy already looked up
    // (nullptr when there is none).
    void ShowInterstitialAd(OrvelSDK::Ads::AdsManager* policy, const std::string& reason, bool forceTimer,
                            bool forceOnEnded, std::function<void()> OnEnded);
    bool IsInterstitialAvailable(OrvelSDK::Ads::AdsManager* policy, bool forceTimer);
    bool IsPassedAdsScene(const OrvelSDK::Ads::AdsManager& policy) const;
    bool IsCorrectInterstitialScene(const OrvelSDK::Ads::AdsManager& policy) const;
    void RestartCountdown();
    void SendAdEvent(platform::AdAction action, const platform::AdInfo& info);

    engine::Ref<OrvelSDK::Ads::AdBracketManager> bracketManager_;  // whose OnAdBracketChanged we follow
    int bracketListener_ = 0;                                      // 0: not subscribed
    int sceneListener_ = 0;                                        // 0: not subscribed

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(IronSourceInterstitialManager, sendAdEvents, resetInterstitialTimerOnSceneLoad,
                        autoShowInterstitialReason)
};
