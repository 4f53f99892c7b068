/*
 * Paces interstitials frame by frame and drives the ad object through load, show and close. Update
 * first counts the pre-period, then the countdown, and asks for a show each frame; the request
 * passes through the availability check, which tests the timer, the scene and the ad. A granted
 * show stores its reason and callback, which the later notifications use. When the ad closes, the
 * callback runs, the countdown restarts and the next load begins. Failed loads go through the base
 * class's back-off. The ad object itself is looked up in AdUnitManager at each use.
 */
#include "sdk/Scripts/IronSource/IronSourceInterstitialManager.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "engine/Json.h"
#include "engine/WeakCallback.h"
#include "platform/KeyValueStorage.h"
#include "sdk/Logger.h"
#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"
#include "sdk/Scripts/Adjust/OrvelSDKEventsManager.h"
#include "sdk/Scripts/Ads/AdBracketManager.h"
#include "sdk/Scripts/Ads/AdsManager.h"
#include "sdk/Scripts/IronSource/AdUnitManager.h"
#include "sdk/Scripts/IronSource/OrvelSDKIronSourceManager.h"

using Orvel::SDK::Logger;
using OrvelSDK::Ads::AdBracket;
using OrvelSDK::Ads::AdsManager;

namespace {

/// An object an availability check needs is absent.
class MissingObject : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The default argument is evaluated at each call, so Policy() looks the manager up afresh. A
// nullptr passed explicitly is not looked up again but throws, which lets a caller's failed lookup
// surface in RunCheck.
AdsManager& Policy(AdsManager* policy = AdsManager::Instance()) {
    if (policy) return *policy;
    throw MissingObject("no ads policy (AdsManager) exists");
}

AdUnitManager& Units() {
    if (AdUnitManager* units = AdUnitManager::Instance()) return *units;
    throw MissingObject("no ad unit manager (AdUnitManager) exists");
}

// Gives nullptr both when there is no manager and when it holds no ad yet, whereas Units() throws
// for a missing manager.
std::shared_ptr<platform::InterstitialAd> CurrentInterstitialAd() {
    AdUnitManager* units = AdUnitManager::Instance();
    return units ? units->interstitial : nullptr;
}

// Can be nullptr when no storage service is installed; both users test for it.
platform::KeyValueStorage* Storage() {
    return engine::Runtime::Current()->Service<platform::KeyValueStorage>();
}

// Runs one guarded availability check into `result`; an absent object is logged as the check's
// failure, under the caller's name, and ends the availability check with false.
template <class Check>
bool RunCheck(const char* checkName, Check check, bool& result, std::string_view caller) {
    // The return value tells whether the check could be carried out, and `result` what it found. A
    // check that finds false still returns true here, so the caller goes on to the next one.
    // Exceptions other than MissingObject pass through.
    try {
        result = check();
        return true;
    } catch (const MissingObject& error) {
        Logger::LogError(std::string("NullReferenceException in ") + checkName + ": " + error.what(), caller);
        return false;
    }
}

const char* BoolText(bool value) { return value ? "True" : "False"; }

}  // namespace

// --- life ------------------------------------------------------------------------------------

void IronSourceInterstitialManager::Start() {
    AdsManager* policy = AdsManager::Instance();
    if (policy && policy->adBracketManager) {
        // The bracket manager is remembered so that OnDestroy unsubscribes from the same one, even
        // if the policy points elsewhere by then.
        bracketManager_ = policy->adBracketManager;
        bracketListener_ = bracketManager_->OnAdBracketChanged.Add(
            [this](const AdBracket& bracket) { ResetInterstitialTimerOnBracketChange(bracket); });
    }
    // Gives the timer its first full interval. Without a policy it keeps its initial 0, which
    // already counts as due.
    RestartCountdown();
    sceneListener_ = runtime().AddSceneLoadedListener([this](int buildIndex) { OnSceneLoaded(buildIndex); });
    // Reads the stored flag once; from here on Update relies on the member and does not touch
    // storage every frame.
    isPreIntTimerPassed = IsPreInterstitialTimerPassed();
}

void IronSourceInterstitialManager::Update() {
    // The policy is looked up once a frame and handed on to the show: this runs every frame.
    AdsManager* policy = AdsManager::Instance();
    if (!policy || policy->ADS_DISABLED) return;
    // Both timers stand still in scenes below FIRST_INT_SCENE, so time spent there counts neither
    // towards the pre-period nor towards the countdown.
    if (!IsCorrectInterstitialScene(*policy)) return;
    float frameTime = runtime().time.deltaTime;
    if (!isPreIntTimerPassed) {
        preIntTimer += frameTime;
        if (Logger::InfoWanted()) Logger::LogInfo("Pre-Interstitial Timer: " + engine::json::FormatFloat(preIntTimer));
        // With a PRE_INTERSTITIAL_TIMER of 10 and frames of 0.5 seconds, the 20th counted frame
        // ends the pre-period. Only the finished state is stored: preIntTimer itself is not, so a
        // run that stops at 9 seconds starts again from 0.
        if (preIntTimer >= static_cast<float>(policy->PRE_INTERSTITIAL_TIMER)) {
            if (platform::KeyValueStorage* storage = Storage()) storage->SetInt(u"pre_int_timer", 1);
            // Set even without storage; the pre-period is then over for this run only.
            isPreIntTimerPassed = true;
        }
        return;  // the countdown starts with the next frame
    }
    // The countdown moves only while automatic shows are on.
    if (!policy->currentAdParameter.AUTO_SHOW_INTERSTITIAL) return;
    // With an interval of 30 and frames of 0.5 seconds, the 60th frame brings the timer to 0. It
    // then goes on below 0 until RestartCountdown sets it again.
    interstitialTimer -= frameTime;
    if (Logger::InfoWanted()) Logger::LogInfo("Interstitial Timer: " + engine::json::FormatFloat(interstitialTimer));
    // Asked every frame, also before the countdown is over; the time test inside the availability
    // check turns the early requests down. Nothing is forced and no callback is given, so a
    // refused request has no effect beyond its log lines.
    ShowInterstitialAd(policy, autoShowInterstitialReason, false, false, {});
}

void IronSourceInterstitialManager::OnDestroy() {
    // Both listeners capture a bare this and must not outlive the controller. Zeroing the handles
    // makes a second call do nothing.
    if (bracketListener_ && bracketManager_) bracketManager_->OnAdBracketChanged.Remove(bracketListener_);
    bracketListener_ = 0;
    if (sceneListener_) runtime().RemoveSceneLoadedListener(sceneListener_);
    sceneListener_ = 0;
}

// --- the ad object -----------------------------------------------------------------------------

std::shared_ptr<platform::InterstitialAd> IronSourceInterstitialManager::InitializeInterstitial(
    const std::string& interstitialAdUnitId) {
    Logger::LogInfo("Initializing interstitial ads...");
    std::shared_ptr<platform::InterstitialAd> interstitialAd =
        Client().CreateInterstitialAd(interstitialAdUnitId);
    Logger::LogInfo("Interstitial ads initialized");
    platform::InterstitialAdListener listener;
    listener.OnAdLoadFailed =
        engine::WeakCallback(this, &IronSourceInterstitialManager::InterstitialOnAdLoadFailed);
    listener.OnAdClicked =
        engine::WeakCallback(this, &IronSourceInterstitialManager::InterstitialOnAdClickedEvent);
    listener.OnAdDisplayed =
        engine::WeakCallback(this, &IronSourceInterstitialManager::InterstitialOnAdOpenedEvent);
    listener.OnAdDisplayFailed =
        engine::WeakCallback(this, &IronSourceInterstitialManager::InterstitialOnAdShowFailedEvent);
    listener.OnAdClosed =
        engine::WeakCallback(this, &IronSourceInterstitialManager::InterstitialOnAdClosedEvent);
    listener.OnAdLoaded =
        engine::WeakCallback(this, &IronSourceInterstitialManager::InterstitialOnAdReadyEvent);
    // The listener is set before the load starts, so that the outcome of the load reaches the
    // handlers.
    interstitialAd->SetListener(std::move(listener));
    // The object is passed along because AdUnitManager receives it only when this method returns.
    LoadInterstitial(interstitialAd);
    return interstitialAd;
}

void IronSourceInterstitialManager::LoadInterstitial(
    std::shared_ptr<platform::InterstitialAd> interstitialAd) {
    if (!interstitialAd) interstitialAd = CurrentInterstitialAd();
    if (!interstitialAd) {
        Logger::LogWarning("Interstitial ads not initialized. Interstitial ads will not be loaded.");
        return;
    }
    Logger::LogInfo("Loading interstitial ads");
    interstitialAd->LoadAd();
}

// --- showing -----------------------------------------------------------------------------------

void IronSourceInterstitialManager::ShowInterstitialAd(const std::string& reason, bool forceTimer,
                                                       bool forceOnEnded, std::function<void()> OnEnded) {
    ShowInterstitialAd(AdsManager::Instance(), reason, forceTimer, forceOnEnded, std::move(OnEnded));
}

bool IronSourceInterstitialManager::IsInterstitialAvailable(bool forceTimer) {
    return IsInterstitialAvailable(AdsManager::Instance(), forceTimer);
}

// The overloads below take the policy their caller looked up; their log lines carry the same
// operation names as the public ones.

void IronSourceInterstitialManager::ShowInterstitialAd(AdsManager* policy, const std::string& reason,
                                                       bool forceTimer, bool forceOnEnded,
                                                       std::function<void()> OnEnded) {
    if (IsInterstitialAvailable(policy, forceTimer)) {
        // Reason and callback are stored before ShowAd, since the notifications of this show read
        // them: SendAdEvent sends adReason and OnAdEnded runs OnAdWatched. A callback still
        // pending from an earlier show is replaced.
        adReason = reason;
        OnAdWatched = std::move(OnEnded);
        // Not null here: the availability check has just found this object in AdUnitManager and
        // ready.
        CurrentInterstitialAd()->ShowAd();
        return;
    }
    Logger::LogInfo("Interstitial ad is not available, skipping ad show");
    // Without forceOnEnded the callback of a refused show is dropped, so a caller that must
    // continue in either case has to set it.
    if (OnEnded && forceOnEnded) {
        Logger::LogInfo("Forcing OnEnded action invoked");
        OnEnded();
    }
}

bool IronSourceInterstitialManager::IsInterstitialAvailable(AdsManager* policy, bool forceTimer) {
    // An absent policy is not "ads off": the guarded checks below report it.
    if (policy && policy->ADS_DISABLED) return false;
    Logger::LogInfo("Checking interstitial availability...");
    // forceTimer replaces the countdown test alone; the scene and ready checks below still decide.
    bool timeToShow = forceTimer || IsTimeToShowInterstitial();
    if (Logger::InfoWanted()) Logger::LogInfo(std::string("IsTimeToShowAd: ") + BoolText(timeToShow));
    // Taken here, in the method's own body, so that an error logged by RunCheck carries this
    // method's name and not that of the helper.
    const char* caller = __builtin_FUNCTION();
    bool passedAdsScene = false;
    bool interstitialScene = false;
    bool ready = false;
    // Each check runs even when an earlier one is false; an absent object ends the check.
    if (!RunCheck(
            "IsPassedAdsScene", [&] { return IsPassedAdsScene(Policy(policy)); }, passedAdsScene, caller))
        return false;
    if (!RunCheck(
            "IsCorrectInterstitialScene", [&] { return IsCorrectInterstitialScene(Policy(policy)); },
            interstitialScene, caller))
        return false;
    if (!RunCheck(
            "IsInterstitialReady", [this] { return IsInterstitialReady(); }, ready, caller))
        return false;
    // For example, in scene 3 with FIRST_AD_SCENE 2 and FIRST_INT_SCENE 4, passedAdsScene is true
    // but interstitialScene is false, so the answer is false even with a ready ad and a forced
    // timer.
    return timeToShow && passedAdsScene && interstitialScene && ready;
}

bool IronSourceInterstitialManager::IsInterstitialReady() {
    // A missing manager throws MissingObject. RunCheck turns that into a logged false; direct
    // callers have to handle it themselves.
    AdUnitManager& units = Units();
    if (!units.interstitial) {
        Logger::LogWarning("Interstitial ad is not initialized.");
        return false;
    }
    OrvelSDKIronSourceManager* facade = OrvelSDKIronSourceManager::Instance();
    // While a rewarded ad is showing the interstitial counts as not ready, so the two do not open
    // over each other.
    if (facade && facade->RewardedManager && facade->RewardedManager->isShowing) return false;
    return units.interstitial->IsAdReady();
}

void IronSourceInterstitialManager::OnAdEnded() {
    // Moved out first: the callback may ask for another show, whose callback must survive.
    std::function<void()> watched = std::move(OnAdWatched);
    OnAdWatched = nullptr;
    if (watched) watched();
    // Restarted after the callback, so during it the timer still has its old value: at -0.5, an
    // unforced show requested there passes the time test.
    RestartCountdown();
}

// --- policy and timers -------------------------------------------------------------------------

int IronSourceInterstitialManager::GetInterstitialInterval() {
    return Policy().currentAdParameter.INTERSTITIAL_INTERVAL;
}
int IronSourceInterstitialManager::GetPreInterstitialTimer() { return Policy().PRE_INTERSTITIAL_TIMER; }
bool IronSourceInterstitialManager::IsAutoShowInterstitialEnabled() {
    return Policy().currentAdParameter.AUTO_SHOW_INTERSTITIAL;
}
bool IronSourceInterstitialManager::IsLevelInterstitialEnabled() {
    return Policy().currentAdParameter.LEVEL_INTERSTITIAL;
}
int IronSourceInterstitialManager::GetFirstAdScene() { return Policy().FIRST_AD_SCENE; }
int IronSourceInterstitialManager::GetInterstitialFirstLevel() { return Policy().FIRST_INT_SCENE; }

bool IronSourceInterstitialManager::IsPreInterstitialTimerPassed() {
    platform::KeyValueStorage* storage = Storage();
    // Without storage the answer is false, and the pre-period is counted in this run.
    return storage && storage->HasKey(u"pre_int_timer") && storage->GetInt(u"pre_int_timer") == 1;
}

bool IronSourceInterstitialManager::IsPassedAdsScene() { return IsPassedAdsScene(Policy()); }

bool IronSourceInterstitialManager::IsCorrectInterstitialScene() { return IsCorrectInterstitialScene(Policy()); }

bool IronSourceInterstitialManager::IsPassedAdsScene(const AdsManager& policy) const {
    // The bound is inclusive: with FIRST_AD_SCENE 2, scene 2 passes and scene 1 does not.
    return runtime().activeSceneBuildIndex() >= policy.FIRST_AD_SCENE;
}

bool IronSourceInterstitialManager::IsCorrectInterstitialScene(const AdsManager& policy) const {
    return runtime().activeSceneBuildIndex() >= policy.FIRST_INT_SCENE;
}

void IronSourceInterstitialManager::ResetInterstitialTimerOnBracketChange(const AdBracket&) {
    // The policy heard the change first and already holds the new bracket's parameters.
    RestartCountdown();
}

void IronSourceInterstitialManager::OnSceneLoaded(int) {
    if (resetInterstitialTimerOnSceneLoad) RestartCountdown();
}

void IronSourceInterstitialManager::RestartCountdown() {
    // Looks for the policy first because GetInterstitialInterval throws without one; the timer
    // then keeps its value. This lets scene and ad notifications call it at any time.
    if (AdsManager::Instance()) interstitialTimer = static_cast<float>(GetInterstitialInterval());
}

// --- notifications -------------------------------------------------------------------------------

void IronSourceInterstitialManager::InterstitialOnAdLoadFailed(const platform::AdError& error) {
    Logger::LogInfo("Interstitial Ad Load Failed: " + error.message);
    // No object is named, so the reload takes whichever interstitial AdUnitManager holds when the
    // wait ends.
    ScheduleReload([this] { LoadInterstitial(); });
}

void IronSourceInterstitialManager::InterstitialOnAdClickedEvent(const platform::AdInfo& info) {
    SendAdEvent(platform::AdAction::Clicked, info);
    Logger::LogInfo("Interstitial Ad Clicked: " + info.adNetwork);
}

void IronSourceInterstitialManager::InterstitialOnAdOpenedEvent(const platform::AdInfo& info) {
    SendAdEvent(platform::AdAction::Show, info);
    Logger::LogInfo("Interstitial Ad Opened: " + info.adNetwork);
}

void IronSourceInterstitialManager::InterstitialOnAdShowFailedEvent(const platform::AdError& error,
                                                                    const platform::AdInfo&) {
    Logger::LogInfo("Interstitial Ad Show Failed: " + std::to_string(error.code) + " - " + error.message);
}

void IronSourceInterstitialManager::InterstitialOnAdClosedEvent(const platform::AdInfo& info) {
    // The callback runs before the next load is requested, and the load then reuses
    // AdUnitManager's current object.
    OnAdEnded();
    LoadInterstitial();
    if (AdjustLtvCollector* collector = AdjustLtvCollector::Instance()) {
        // Revenue is added only when the notification carries one, but the view is counted either
        // way. Without a collector neither is recorded.
        if (info.revenue) collector->AddRevenue(*info.revenue);
        collector->IncrementInterstitialAdViewed();
    }
    Logger::LogInfo("Interstitial Ad Closed: " + info.adNetwork);
}

void IronSourceInterstitialManager::InterstitialOnAdReadyEvent(const platform::AdInfo& info) {
    // A later failure starts again from the 2 second wait.
    ResetReloadBackoff();
    Logger::LogInfo("Interstitial Ad Ready: " + info.adNetwork);
}

// --- helpers -------------------------------------------------------------------------------------

void IronSourceInterstitialManager::SendAdEvent(platform::AdAction action, const platform::AdInfo& info) {
    // Affects analytics only; the lifetime value figures in the close handler do not depend on
    // this switch.
    if (!sendAdEvents) return;
    OrvelSDKEventsManager::Instance()->SendAdEvents(action, platform::AdType::Interstitial, info.adNetwork,
                                                    adReason, 0);
}
