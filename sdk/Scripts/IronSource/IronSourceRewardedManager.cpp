/*
 * Creates the rewarded ad object, keeps it loaded and turns its notifications into the caller's
 * reward, analytics events and revenue counts. ShowRewardedAd checks availability, stores the
 * reason and callback, then shows the ad held by AdUnitManager. The reward notification runs the
 * callback through OnAdEnded, while the close notification starts the next load. Load failures go
 * through the shared back-off instead. The pending callback, adReason and isShowing carry one show
 * request across these separate notifications.
 */
#include "sdk/Scripts/IronSource/IronSourceRewardedManager.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/WeakCallback.h"
#include "sdk/Logger.h"
#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"
#include "sdk/Scripts/Adjust/OrvelSDKEventsManager.h"
#include "sdk/Scripts/Ads/AdsManager.h"
#include "sdk/Scripts/IronSource/AdUnitManager.h"

using Orvel::SDK::Logger;
using OrvelSDK::Ads::AdsManager;

namespace {

// Looked up at each use rather than cached, so a replaced ad object is followed at once. Returns
// null both without a manager and before the first creation.
std::shared_ptr<platform::RewardedAd> CurrentRewardedAd() {
    AdUnitManager* units = AdUnitManager::Instance();
    return units ? units->rewarded : nullptr;
}

}  // namespace

std::shared_ptr<platform::RewardedAd> IronSourceRewardedManager::InitializeRewarded(
    const std::string& adUnitId) {
    Logger::LogInfo("Initializing rewarded ads");
    // A throw here leaves isShowing and the current ad object's state unchanged, since nothing has
    // been modified yet.
    std::shared_ptr<platform::RewardedAd> rewardedAd = Client().CreateRewardedAd(adUnitId);
    Logger::LogInfo("Rewarded ad initialized");
    // The object this one replaces is released, and whatever it showed with it.
    isShowing = false;
    platform::RewardedAdListener listener;
    listener.OnAdClicked =
        engine::WeakCallback(this, &IronSourceRewardedManager::RewardedVideoOnAdClickedEvent);
    listener.OnAdClosed =
        engine::WeakCallback(this, &IronSourceRewardedManager::RewardedVideoOnAdClosedEvent);
    listener.OnAdDisplayed =
        engine::WeakCallback(this, &IronSourceRewardedManager::RewardedVideoOnAdOpenedEvent);
    listener.OnAdDisplayFailed =
        engine::WeakCallback(this, &IronSourceRewardedManager::RewardedVideoOnAdShowFailedEvent);
    listener.OnAdLoadFailed =
        engine::WeakCallback(this, &IronSourceRewardedManager::RewardedVideoOnAdLoadFailedEvent);
    listener.OnAdLoaded =
        engine::WeakCallback(this, &IronSourceRewardedManager::RewardedVideoOnAdAvailableEvent);
    listener.OnAdRewarded =
        engine::WeakCallback(this, &IronSourceRewardedManager::RewardedVideoOnAdRewardedEvent);
    // The listener is set before the load starts, so the load's result has a handler.
    rewardedAd->SetListener(std::move(listener));
    // Passed explicitly because AdUnitManager can store the new object only after this method
    // returns.
    LoadRewarded(rewardedAd);
    return rewardedAd;
}

void IronSourceRewardedManager::ShowRewardedAd(const std::string& reason, std::function<void()> OnRewarded) {
    // A refused request leaves an earlier pending reason and callback in place, and the new
    // OnRewarded is dropped without being run.
    if (!IsRewardedAvailable()) return;
    // Reason and callback are stored before the show, because the notifications it leads to read
    // both.
    adReason = reason;
    OnAdWatched = std::move(OnRewarded);
    ShowCurrentAd();
}

bool IronSourceRewardedManager::IsRewardedAvailable() {
    std::shared_ptr<platform::RewardedAd> rewardedAd = CurrentRewardedAd();
    if (!rewardedAd) {
        Logger::LogWarning("Rewarded ads not initialized. Rewarded ads are not available.");
        return false;
    }
    // The scene is tested before the ad is asked. With FIRST_AD_SCENE at 3, build index 2 is
    // refused and 3 is accepted.
    if (!IsPassedAdsScene()) return false;
    return rewardedAd->IsAdReady();
}

void IronSourceRewardedManager::LoadRewarded(std::shared_ptr<platform::RewardedAd> rewardedAd) {
    if (!rewardedAd) rewardedAd = CurrentRewardedAd();
    if (!rewardedAd) {
        Logger::LogWarning("Rewarded ads not initialized. Rewarded ads will not be loaded.");
        return;
    }
    Logger::LogInfo("Loading rewarded ads");
    rewardedAd->LoadAd();
}

bool IronSourceRewardedManager::IsPassedAdsScene() {
    return runtime().activeSceneBuildIndex() >= GetFirstAdScene();
}

int IronSourceRewardedManager::GetFirstAdScene() {
    // Without a policy no scene is an ad scene.
    AdsManager* policy = AdsManager::Instance();
    // The largest int makes the >= test in IsPassedAdsScene fail for real build indexes, so a
    // missing policy means rewarded ads are unavailable.
    return policy ? policy->FIRST_AD_SCENE : std::numeric_limits<int>::max();
}

void IronSourceRewardedManager::ShowCurrentAd() {
    // IsRewardedAvailable is virtual, so an override may accept a request while no ad object
    // exists; the show then does nothing and isShowing stays as it was.
    if (std::shared_ptr<platform::RewardedAd> rewardedAd = CurrentRewardedAd()) {
        // Set before ShowAd, so a failure reported during that call can clear the flag without
        // being overwritten afterwards.
        isShowing = true;
        rewardedAd->ShowAd();
    }
}

void IronSourceRewardedManager::OnAdEnded() {
    // Moved out first: the reward may start another request, which must not be cleared here.
    std::function<void()> watched = std::move(OnAdWatched);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly; a
    // second reward notification then finds nothing to run.
    OnAdWatched = nullptr;
    if (watched) watched();
}

// --- notifications ---------------------------------------------------------------------------

void IronSourceRewardedManager::RewardedVideoOnAdClickedEvent(const platform::AdInfo& info) {
    Logger::LogInfo("Rewarded Video Clicked");
    SendAdEvent(platform::AdAction::Clicked, info);
}

void IronSourceRewardedManager::RewardedVideoOnAdClosedEvent(const platform::AdInfo&) {
    Logger::LogInfo("Rewarded Video Closed");
    // Cleared before the next load is requested, so other full-screen ads are no longer held back
    // by this one.
    isShowing = false;
    // No reward on the close: an ad closed early has not earned it. The callback stays pending,
    // as the network may report the reward after the close.
    LoadRewarded();
}

void IronSourceRewardedManager::RewardedVideoOnAdOpenedEvent(const platform::AdInfo& info) {
    Logger::LogInfo("Rewarded Video Opened");
    SendAdEvent(platform::AdAction::Show, info);
}

void IronSourceRewardedManager::RewardedVideoOnAdShowFailedEvent(const platform::AdError& error,
                                                                 const platform::AdInfo&) {
    Logger::LogInfo("Rewarded Video Show Failed: " + std::to_string(error.code) + " - " + error.message);
    // An ad that failed to display may bring no close notification, so the flag has to be cleared
    // here too.
    isShowing = false;
}

void IronSourceRewardedManager::RewardedVideoOnAdLoadFailedEvent(const platform::AdError& error) {
    Logger::LogInfo("Rewarded Video Load Failed: " + error.message);
    // The reload is scheduled before listeners are told. Without an argument, LoadRewarded picks
    // the ad object current when the delay ends.
    ScheduleReload([this] { LoadRewarded(); });
    if (OnRewardedAdUnavailable.HasListeners()) OnRewardedAdUnavailable.Raise();
}

void IronSourceRewardedManager::RewardedVideoOnAdAvailableEvent(const platform::AdInfo&) {
    // After failures that waited 2 and 4 seconds, a load that succeeds here makes the next failure
    // wait 2 again instead of 8.
    ResetReloadBackoff();
    Logger::LogInfo("Rewarded Video Available");
    // Availability is checked again because a loaded ad is not enough: in a scene before the first
    // ad scene the event is not raised.
    if (IsRewardedAvailable() && OnRewardedAdAvailable.HasListeners()) OnRewardedAdAvailable.Raise();
}

void IronSourceRewardedManager::RewardedVideoOnAdRewardedEvent(const platform::AdInfo& info,
                                                               const platform::Reward&) {
    Logger::LogInfo("Rewarded Video Rewarded");
    OnAdEnded();
    if (AdjustLtvCollector* collector = AdjustLtvCollector::Instance()) {
        // Revenue is optional in the notification; the view is counted below even when no amount
        // was given.
        if (info.revenue) collector->AddRevenue(*info.revenue);
        collector->IncrementRewardedAdViewed();
    }
    SendAdEvent(platform::AdAction::RewardReceived, info);
}

// --- helpers ---------------------------------------------------------------------------------

void IronSourceRewardedManager::SendAdEvent(platform::AdAction action, const platform::AdInfo& info) {
    if (!sendAdEvents) return;
    OrvelSDKEventsManager::Instance()->SendAdEvents(action, platform::AdType::RewardedVideo, info.adNetwork,
                                                    adReason, 0);
}
