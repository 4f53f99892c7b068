#pragma once

#include <string>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "platform/AdMediation.h"
#include "sdk/Scripts/Ads/AdParameter.h"  // Event
#include "sdk/Scripts/IronSource/IronSourceBannerManager.h"
#include "sdk/Scripts/IronSource/IronSourceInterstitialManager.h"
#include "sdk/Scripts/IronSource/IronSourceRewardedManager.h"
#include "sdk/Singleton.h"

/// The ads facade. It starts the ad-quality SDK when it is created; when the consent-gated
/// start-up calls Initialize, it configures the ad mediation client and starts it (with a
/// persistent user id only when the user consented); on a successful start the ad unit manager
/// creates the ad objects. It forwards the app's pause state to the client and holds the three ad
/// controllers; while it exists it serves the game's rewarded requests (Tamber::RewardedAds). One
/// per process; it survives scene loads, and a second one destroys itself at once.
class OrvelSDKIronSourceManager : public Orvel::SDK::Singleton<OrvelSDKIronSourceManager> {
public:
    std::string androidAppKey;           ///< mediation app key of the Android app
    std::string iosAppKey;               ///< key of an iOS build; this build never reads it
    bool isDirectedForChildren = false;  ///< whether the app is directed at children
    engine::Ref<IronSourceInterstitialManager> InterstitialManager;  ///< set in the scene
    engine::Ref<IronSourceRewardedManager> RewardedManager;          ///< set in the scene, never changed
    engine::Ref<IronSourceBannerManager> BannerManager;              ///< set in the scene
    std::string appKey;                                              ///< the key the client was started with

    /// Plain platform storage key of the per-install user id (64 lowercase hex digits).
    static constexpr const char* USER_ID_KEY = "UserID";

    /// Becomes Instance and starts the ad-quality SDK, or destroys itself when a facade exists.
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    /// The consent-gated start-up's entry: configures and starts the mediation client. The outcome
    /// arrives later as OnInitSuccess or OnInitFailed. Expected once per run.
    void Initialize(bool consent);
    void InitializeIronSource(bool consent);
    void SetConsent(bool consent);
    /// The stored user id; created from the cryptographic source and saved on first use.
    std::string GetUserID();
    void InitializeAdQuality();

    /// The client started: the ad unit manager creates the ad objects.
    void OnInitSuccess();
    /// The client did not start: logged as an error, and the start is tried again once the
    /// watchdog reports a connection (when offline) or after a growing delay.
    void OnInitFailed(const platform::AdError& error);

    /// Told the outcome of each start of the client: true when it started, false when it failed.
    OrvelSDK::Ads::Event<bool> OnInitOutcome;
    bool isStarted = false;  ///< the client reported a successful start

private:
    platform::AdMediation* Client() const;
    void ScheduleStartRetry();
    void RetryStartWhenConnected(bool isConnected);
    engine::Routine RetryStartAfter(double seconds);
    void RetryStart();

    bool consent_ = false;           ///< the consent flag of the first start, kept for retries
    int startFailures_ = 0;          ///< failed starts in a row while online, for the back-off
    int connectionListener_ = 0;     ///< handle with the watchdog while a retry waits for it; 0 otherwise
    engine::RoutineId retryRoutine_;  ///< a retry waiting out its delay

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(OrvelSDKIronSourceManager, androidAppKey, iosAppKey, isDirectedForChildren,
                        InterstitialManager, RewardedManager, BannerManager)
};
