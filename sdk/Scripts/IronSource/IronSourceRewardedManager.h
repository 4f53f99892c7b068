#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "platform/AdMediation.h"
#include "platform/Analytics.h"
#include "sdk/Scripts/Ads/AdParameter.h"  // Event
#include "sdk/Scripts/IronSource/IronSourceAdController.h"

/// The rewarded ad controller: creates the rewarded ad object for an ad unit id and keeps it
/// loaded, shows it on the game's request and runs the caller's reward once for the shown ad, when
/// the network reports the reward (before or after the close): an ad closed early grants nothing.
/// A view (and its revenue) is counted only on the rewarded notification. The ad object itself is
/// held by the ad unit manager.
class IronSourceRewardedManager : public IronSourceAdController {
public:
    bool sendAdEvents = true;                      ///< whether ad events go to analytics
    OrvelSDK::Ads::Event<> OnRewardedAdAvailable;  ///< an ad has loaded and is available (for the host game)
    OrvelSDK::Ads::Event<> OnRewardedAdUnavailable;  ///< loading an ad failed (for the host game)
    std::function<void()> OnAdWatched;               ///< the pending callback of the last show request
    std::string adReason;  ///< the reason of the last show request, sent with the ad events

    /// Creates the rewarded ad object for the id, subscribes to it and starts loading it (the
    /// factory of the ad unit manager). Throws platform::AdMediationError when the client refuses.
    std::shared_ptr<platform::RewardedAd> InitializeRewarded(const std::string& adUnitId);

    /// The game's request: when an ad is available, stores the reason and the callback (replacing
    /// a pending one) and shows the ad; otherwise does nothing. Never fails towards the caller.
    void ShowRewardedAd(const std::string& reason, std::function<void()> OnRewarded = {});
    /// True when a rewarded ad object exists, the scene allows ads and the ad is ready. The ads
    /// switch of the policy does not apply to rewarded ads.
    virtual bool IsRewardedAvailable();
    /// Starts loading the given ad object, or the ad unit manager's current one.
    void LoadRewarded(std::shared_ptr<platform::RewardedAd> rewardedAd = nullptr);
    /// The active scene's build index is at least FIRST_AD_SCENE.
    bool IsPassedAdsScene();
    /// The policy's FIRST_AD_SCENE; without a policy, a scene index no scene has.
    int GetFirstAdScene();

    /// Runs the pending callback, if any, and clears it, so a repeated reward notification
    /// invokes nothing.
    void OnAdEnded();

    // Notifications of the rewarded ad object.
    void RewardedVideoOnAdClickedEvent(const platform::AdInfo& info);
    void RewardedVideoOnAdClosedEvent(const platform::AdInfo& info);
    void RewardedVideoOnAdOpenedEvent(const platform::AdInfo& info);
    /// A display failure keeps the callback pending until the next request replaces it.
    void RewardedVideoOnAdShowFailedEvent(const platform::AdError& error, const platform::AdInfo& info);
    void RewardedVideoOnAdLoadFailedEvent(const platform::AdError& error);
    void RewardedVideoOnAdAvailableEvent(const platform::AdInfo& info);
    void RewardedVideoOnAdRewardedEvent(const platform::AdInfo& info, const platform::Reward& reward);

protected:
    /// Asks the current rewarded ad object to show itself without a placement name.
    virtual void ShowCurrentAd();

public:
    /// A rewarded ad is on screen (from its show until it closes or fails to show); no other
    /// full-screen ad may be shown meanwhile, or the service refuses it every frame.
    bool isShowing = false;

protected:

private:
    void SendAdEvent(platform::AdAction action, const platform::AdInfo& info);

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(IronSourceRewardedManager, sendAdEvents)
};
