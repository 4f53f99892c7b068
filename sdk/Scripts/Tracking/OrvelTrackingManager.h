#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "sdk/Scripts/Adjust/OrvelSDKAdjustInitializer.h"
#include "sdk/Scripts/Ads/AdParameter.h"
#include "sdk/Scripts/IronSource/OrvelSDKIronSourceManager.h"
#include "sdk/Scripts/Tracking/OrvelSDKFacebookSDKInitializer.h"
#include "sdk/Scripts/Tracking/OrvelSDKGameAnalyticsSDKInitializer.h"
#include "sdk/Scripts/Tracking/OrvelUmpPrivacyManager.h"

/// Waits for the consent decision, then starts the outside services in a fixed order:
/// analytics, ad mediation (with the consent flag), the social SDK and attribution, each at
/// most once per process, with a retry routine of doubling waits; then raises OnFinished.
class OrvelTrackingManager : public engine::Component {
public:
    engine::Ref<OrvelUmpPrivacyManager> umpPrivacyManager;                      ///< set in the scene
    OrvelSDK::Ads::Event<> OnFinished;                                          ///< raised when the start sequence has ended
    engine::Ref<OrvelSDKFacebookSDKInitializer> facebookSDKInitializer;         ///< set in the scene; may be absent
    engine::Ref<OrvelSDKGameAnalyticsSDKInitializer> gameAnalyticsSDKInitializer;  ///< set in the scene; may be absent
    engine::Ref<OrvelSDKIronSourceManager> ironSourceManager;                   ///< set in the scene; looked up when absent
    engine::Ref<OrvelSDKAdjustInitializer> adjustInitializer;                   ///< set in the scene; may be absent
    bool isInitialized = false;      ///< the start sequence has ended
    int retryCount = 0;              ///< retries started so far
    static constexpr int maxRetries = 10;
    bool isPrivacyAccepted = false;  ///< the consent decision
    bool ironSourceInitialized = false;  ///< the ad mediation start went out (the facade retries a failed one)
    bool facebookInitialized = false;
    bool adjustInitialized = false;
    /// The steps that had not succeeded when the sequence ended ("GameAnalytics", "IronSource",
    /// "Facebook", "Adjust"); empty when every service started. A later successful start of the
    /// ad mediation service takes "IronSource" off.
    std::vector<std::string> failedSteps;

    void Start() override;

    /// The consent decision: starts the sequence unless it has ended already.
    void HandleUserInteractedWithPrivacy(bool privacyAccepted);
    void InitializeTracking();
    void InitializeGameAnalytics();
    void InitializeTrackingSDKs();
    /// Each start step runs at most once successfully; false when it failed or was skipped.
    bool InitializeIronSource();
    bool InitializeFacebookSDK();
    bool InitializeAdjust();
    void OnInitialized();
    /// Waits 2^n seconds of game time before the n-th retry; after the tenth the sequence ends
    /// even if a step still fails.
    engine::Routine RetryInitialization();
    /// All three start steps, in order, even when one fails; true when all succeeded.
    bool CheckAndInitializeSDKs();

private:
    void OnAdvertisingId(const std::optional<std::string>& id);
    /// Ends the sequence once the ad mediation start has answered; a failure escaping it (a
    /// listener of OnFinished) starts a retry.
    void FinishOrRetry(const char* caller);
    /// The facade's answer to the ad mediation start.
    void OnIronSourceInitOutcome(bool started);
    std::vector<std::string> FailedSteps() const;

    bool readingAdvertisingId_ = false;  // the sequence has begun and waits for the device
    bool gameAnalyticsFailed_ = false;
    enum class MediationStart { NotAsked, Waiting, Started, Failed };
    MediationStart mediationStart_ = MediationStart::NotAsked;
    bool finishWhenAnswered_ = false;  // the sequence ends at the ad mediation start's answer

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(OrvelTrackingManager, umpPrivacyManager, facebookSDKInitializer,
                        gameAnalyticsSDKInitializer, ironSourceManager, adjustInitializer)
};
