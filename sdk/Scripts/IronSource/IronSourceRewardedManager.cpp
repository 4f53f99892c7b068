#include "sdk/Scripts/IronSource/IronSourceRewardedManager.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "sdk/Logger.h"
#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"
#include "sdk/Scripts/Adjust/OrvelSDKEventsManager.h"
#include "sdk/Scripts/Ads/AdsManager.h"
#include "sdk/Scripts/IronSource/AdUnitManager.h"

using Orvel::SDK::Logger;
using OrvelSDK::Ads::AdsManager;

namespace {

// Exponent cap of the reload back-off: 2^6 = 64 seconds.
constexpr int kMaxBackoffExponent = 6;

// A notification handler that reaches the controller only while it exists: the client keeps
// its ad objects, and their listeners, longer than the scene may keep the controller.
template <class... Args>
auto Forward(engine::Ref<IronSourceRewardedManager> self,
             void (IronSourceRewardedManager::*handler)(const Args&...)) {
    return [self, handler](const Args&... args) {
        if (IronSourceRewardedManager* controller = self.Get()) (controller->*handler)(args...);
    };
}

platform::AdMediation& Client(engine::Runtime& runtime) {
    platform::AdMediation* client = runtime.Service<platform::AdMediation>();
    if (!client) throw platform::AdMediationError("no ad mediation client is installed");
    return *client;
}

std::shared_ptr<platform::RewardedAd> CurrentRewardedAd() {
    AdUnitManager* units = AdUnitManager::Instance();
    return units ? units->rewarded : nullptr;
}

}  // namespace

std::shared_ptr<platform::RewardedAd> IronSourceRewardedManager::InitializeRewarded(
    const std::string& adUnitId) {
    Logger::LogInfo("Initializing rewarded ads");
    std::shared_ptr<platform::RewardedAd> rewardedAd = Client(runtime()).CreateRewardedAd(adUnitId);
    Logger::LogInfo("Rewarded ad initialized");
    engine::Ref<IronSourceRewardedManager> self(this);
    platform::RewardedAdListener listener;
    listener.OnAdClicked = Forward(self, &IronSourceRewardedManager::RewardedVideoOnAdClickedEvent);
    listener.OnAdClosed = Forward(self, &IronSourceRewardedManager::RewardedVideoOnAdClosedEvent);
    listener.OnAdDisplayed = Forward(self, &IronSourceRewardedManager::RewardedVideoOnAdOpenedEvent);
    listener.OnAdDisplayFailed = Forward(self, &IronSourceRewardedManager::RewardedVideoOnAdShowFailedEvent);
    listener.OnAdLoadFailed = Forward(self, &IronSourceRewardedManager::RewardedVideoOnAdLoadFailedEvent);
    listener.OnAdLoaded = Forward(self, &IronSourceRewardedManager::RewardedVideoOnAdAvailableEvent);
    listener.OnAdRewarded = Forward(self, &IronSourceRewardedManager::RewardedVideoOnAdRewardedEvent);
    rewardedAd->SetListener(std::move(listener));
    LoadRewarded(rewardedAd);
    return rewardedAd;
}

void IronSourceRewardedManager::ShowRewardedAd(const std::string& reason, std::function<void()> OnRewarded) {
    if (!IsRewardedAvailable()) return;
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
    return policy ? policy->FIRST_AD_SCENE : std::numeric_limits<int>::max();
}

void IronSourceRewardedManager::ShowCurrentAd() {
    if (std::shared_ptr<platform::RewardedAd> rewardedAd = CurrentRewardedAd()) {
        isShowing = true;
        rewardedAd->ShowAd();
    }
}

void IronSourceRewardedManager::OnAdEnded() {
    // Moved out first: the reward may start another request, which must not be cleared here.
    std::function<void()> watched = std::move(OnAdWatched);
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
    isShowing = false;
    OnAdEnded();
    LoadRewarded();
}

void IronSourceRewardedManager::RewardedVideoOnAdOpenedEvent(const platform::AdInfo& info) {
    Logger::LogInfo("Rewarded Video Opened");
    SendAdEvent(platform::AdAction::Show, info);
}

void IronSourceRewardedManager::RewardedVideoOnAdShowFailedEvent(const platform::AdError& error,
                                                                 const platform::AdInfo&) {
    Logger::LogInfo("Rewarded Video Show Failed: " + std::to_string(error.code) + " - " + error.message);
    isShowing = false;
}

void IronSourceRewardedManager::RewardedVideoOnAdLoadFailedEvent(const platform::AdError& error) {
    Logger::LogInfo("Rewarded Video Load Failed: " + error.message);
    ScheduleReload();
    if (OnRewardedAdUnavailable.HasListeners()) OnRewardedAdUnavailable.Raise();
}

void IronSourceRewardedManager::RewardedVideoOnAdAvailableEvent(const platform::AdInfo&) {
    consecutiveLoadFailures_ = 0;
    Logger::LogInfo("Rewarded Video Available");
    if (IsRewardedAvailable() && OnRewardedAdAvailable.HasListeners()) OnRewardedAdAvailable.Raise();
}

void IronSourceRewardedManager::RewardedVideoOnAdRewardedEvent(const platform::AdInfo& info,
                                                               const platform::Reward&) {
    Logger::LogInfo("Rewarded Video Rewarded");
    OnAdEnded();
    if (AdjustLtvCollector* collector = AdjustLtvCollector::Instance()) {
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

void IronSourceRewardedManager::ScheduleReload() {
    consecutiveLoadFailures_++;
    double delay = static_cast<double>(1 << std::min(consecutiveLoadFailures_, kMaxBackoffExponent));
    StopRoutine(reloadRoutine_);
    reloadRoutine_ = StartRoutine(ReloadAfter(delay));
}

engine::Routine IronSourceRewardedManager::ReloadAfter(double seconds) {
    co_await engine::WaitForSecondsRealtime(seconds);
    reloadRoutine_ = {};
    LoadRewarded();
}
