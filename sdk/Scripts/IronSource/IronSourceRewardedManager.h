#pragma once

#include <functional>
#include <string>

#include "engine/Runtime.h"
#include "platform/AdMediation.h"

/// The rewarded ad controller: shows a rewarded ad on the game's request and runs the caller's
/// reward once for the shown ad, at the first of its rewarded and closed notifications.
class IronSourceRewardedManager : public engine::Component {
public:
    std::function<void()> OnAdWatched;  ///< the pending callback of the last show request
    std::string adReason;               ///< the reason of the last show request, sent with the ad events

    /// The game's request: when an ad is available, stores the reason and the callback (replacing
    /// a pending one) and shows the ad; otherwise does nothing. Never fails towards the caller.
    void ShowRewardedAd(const std::string& reason, std::function<void()> OnRewarded = {});
    /// True when a rewarded ad can be shown now.
    virtual bool IsRewardedAvailable();

    /// Runs the pending callback, if any, and clears it, so the second notification of an ad
    /// invokes nothing.
    void OnAdEnded();

    // Notifications of the rewarded ad object.
    void RewardedVideoOnAdClosedEvent(const platform::AdInfo& info);
    void RewardedVideoOnAdRewardedEvent(const platform::AdInfo& info, const platform::Reward& reward);
    /// A display failure keeps the callback pending until the next request replaces it.
    void RewardedVideoOnAdShowFailedEvent(const platform::AdError& error, const platform::AdInfo& info);

protected:
    /// Asks the current rewarded ad object to show itself without a placement name.
    virtual void ShowCurrentAd();
};
