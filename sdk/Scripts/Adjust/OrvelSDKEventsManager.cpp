/*
 * Spreads each event over two services, game analytics and attribution, each behind its own flag.
 * Attribution events go through Sender, while the analytics client is looked up for every call and
 * skipped when none is installed. Not every event has both halves: level start and completion go
 * to attribution alone, level failure to analytics alone. The public SendGameAnalytics methods
 * fill that gap and do not consult the flags, so the caller decides. Instance finds the manager or
 * creates it on demand.
 */
#include "sdk/Scripts/Adjust/OrvelSDKEventsManager.h"

#include "engine/Json.h"

using platform::AdActionName;
using platform::AdTypeName;

OrvelSDKEventsManager* OrvelSDKEventsManager::Instance() {
    // A reference to the shared slot, so the assignment further down registers the new component
    // for later callers.
    engine::Ref<OrvelSDKEventsManager>& slot = InstanceSlot();
    if (OrvelSDKEventsManager* registered = slot.Get()) return registered;
    engine::Runtime& rt = *engine::Runtime::Current();
    // Covers a manager that exists but has not registered yet. It is returned without filling the
    // slot, which is left to its own Awake.
    if (auto* existing = rt.FindObjectOfType<OrvelSDKEventsManager>()) return existing;
    // If Awake runs within this call, BecomeInstance deals with the slot, and the test below
    // leaves a filled slot alone.
    auto& created = rt.CreateObject("EventsManager").AddComponent<OrvelSDKEventsManager>();
    // Inside a scene build the new component wakes later; it is the instance from now on.
    if (!slot) slot = &created;
    // Only a manager created here is marked to outlive scene switches; one that was found is
    // returned as it is.
    rt.DontDestroyOnLoad(created.gameObject());
    return &created;
}

void OrvelSDKEventsManager::Awake() { BecomeInstance(); }

void OrvelSDKEventsManager::OnDestroy() { ReleaseInstance(); }

// --- fan-out ------------------------------------------------------------------------------------

void OrvelSDKEventsManager::SendAdEvents(AdAction adAction, AdType adType, const std::string& adProvider,
                                         const std::string& adReason, int64_t duration) {
    // The flags are independent. Even with both on, an event may reach analytics alone, because
    // SendAdEvent drops actions that have no token.
    if (sendGameAnalyticsEvents) SendGameAnalyticsAdEvent(adAction, adType, adProvider, adReason, duration);
    if (sendAdjustEvents) Sender().SendAdEvent(adAction, adType, adProvider, adReason, duration);
}

// Has no analytics half; SendGameAnalyticsLevelStartEvent is the separate call for that.
void OrvelSDKEventsManager::SendLevelStartEvents(const std::string& levelName) {
    if (sendAdjustEvents) Sender().LevelStarted(levelName);
}

void OrvelSDKEventsManager::SendLevelCompleteEvents(const std::string& levelName) {
    if (sendAdjustEvents) Sender().LevelCompleted(levelName);
}

// The analytics counterpart is SendGameAnalyticsLevelLtvEvent, which the caller has to invoke
// itself.
void OrvelSDKEventsManager::SendLevelCompleteLtvEvent(const std::string& levelName,
                                                      const std::string& adjustLevelCompleteEventToken,
                                                      float completionTime, float rewardedCount,
                                                      float interstitialCount, double revenue) {
    if (sendAdjustEvents)
        Sender().LevelCompletedLtv(levelName, adjustLevelCompleteEventToken, completionTime, rewardedCount,
                                   interstitialCount, revenue);
}

// Attribution receives the revenue as a double, while the analytics half narrows it to float. The
// token matters to attribution only.
void OrvelSDKEventsManager::SendAdImpressionsIntervalEvent(const std::string& adjustImpressionsIntervalToken,
                                                           int interval, double revenue) {
    if (sendGameAnalyticsEvents) SendGameAnalyticsImpressionsIntervalEvent(interval, revenue);
    if (sendAdjustEvents) Sender().AdImpressionsInterval(adjustImpressionsIntervalToken, interval, revenue);
}

void OrvelSDKEventsManager::SendLevelCompleteThemeEvent(const std::string& themeName,
                                                        const std::string& adjustThemeEventToken) {
    if (sendGameAnalyticsEvents) SendGameAnalyticsThemeEvent(ProgressionStatus::Complete, themeName);
    if (sendAdjustEvents) Sender().LevelCompletedTheme(themeName, adjustThemeEventToken);
}

// Both services get the name "level_complete_0", so the two reports can be matched.
void OrvelSDKEventsManager::SendFirstActivationEvent(const std::string& adjustFirstActivationToken) {
    if (sendGameAnalyticsEvents)
        if (auto* analytics = AnalyticsClient())
            analytics->NewProgressionEvent(ProgressionStatus::Complete, "level_complete_0");
    if (sendAdjustEvents) Sender().SendFirstActivationEvent(adjustFirstActivationToken);
}

void OrvelSDKEventsManager::SendLevelFailEvents(const std::string& levelName) {
    if (sendGameAnalyticsEvents)
        if (auto* analytics = AnalyticsClient())
            analytics->NewProgressionEvent(ProgressionStatus::Fail, levelName);
}

void OrvelSDKEventsManager::SendDataEvents(const std::string& adjustToken, const std::string& eventName,
                                           const std::optional<PartnerParameters>& partnerParameters) {
    // Absent parameters become an empty map here and a null pointer for attribution below. An
    // empty adjustToken does not hold back this half; it stops only the attribution one, with a
    // warning.
    if (sendGameAnalyticsEvents)
        if (auto* analytics = AnalyticsClient())
            analytics->NewDesignEvent(eventName, std::nullopt,
                                      partnerParameters.value_or(PartnerParameters{}));
    // The pointer leads into the caller's optional. That is sufficient because SendData copies the
    // entries into the event before it returns.
    if (sendAdjustEvents)
        Sender().SendData(adjustToken, eventName, partnerParameters ? &*partnerParameters : nullptr);
}

// --- analytics only -------------------------------------------------------------------------------

void OrvelSDKEventsManager::SendGameAnalyticsLevelStartEvent(const std::string& levelName) {
    SendGameAnalyticsLevelEvent(ProgressionStatus::Start, levelName);
}

void OrvelSDKEventsManager::SendGameAnalyticsLevelFailEvent(const std::string& levelName) {
    SendGameAnalyticsLevelEvent(ProgressionStatus::Fail, levelName);
}

void OrvelSDKEventsManager::SendGameAnalyticsLevelCompleteEvent(const std::string& levelName) {
    SendGameAnalyticsLevelEvent(ProgressionStatus::Complete, levelName);
}

// The shared end of the three level methods above, which differ only in the status they pass.
void OrvelSDKEventsManager::SendGameAnalyticsLevelEvent(ProgressionStatus status,
                                                        const std::string& levelName) {
    if (auto* analytics = AnalyticsClient()) analytics->NewProgressionEvent(status, levelName);
}

void OrvelSDKEventsManager::SendGameAnalyticsLevelLtvEvent(ProgressionStatus status,
                                                           const std::string& levelName, float completionTime,
                                                           float rewardedCount, float interstitialCount,
                                                           double revenue) {
    auto* analytics = AnalyticsClient();
    if (!analytics) return;
    using engine::json::FormatDouble;
    using engine::json::FormatFloat;
    // One call produces four progression events, one per figure, each with the level, the figure's
    // name and its value as text. They are sent separately, so a reader of the data has to join
    // them by level.
    analytics->NewProgressionEvent(status, levelName, "ads_interstitial", FormatFloat(interstitialCount));
    analytics->NewProgressionEvent(status, levelName, "ads_rewarded", FormatFloat(rewardedCount));
    analytics->NewProgressionEvent(status, levelName, "completion_time", FormatFloat(completionTime));
    analytics->NewProgressionEvent(status, levelName, "revenue", FormatDouble(revenue));
}

// --- analytics halves -------------------------------------------------------------------------------

void OrvelSDKEventsManager::SendGameAnalyticsAdEvent(AdAction adAction, AdType adType,
                                                     const std::string& adProvider,
                                                     const std::string& adReason, int64_t duration) {
    // Logged before the client is looked up, so the line appears even when no analytics service is
    // installed.
    runtime().log().Info(std::string("OrvelSDK Sending GameAnalytics ad event: ") + AdActionName(adAction) +
                         " " + AdTypeName(adType) + " " + adProvider + " " + adReason + " " +
                         std::to_string(duration));
    if (auto* analytics = AnalyticsClient())
        analytics->NewAdEvent(adAction, adType, adProvider, adReason, duration);
}

// The interval is the last part of a colon-separated event id: 10 gives
// "Ad_Impressions:Intervals:10". The revenue travels as the event's value.
void OrvelSDKEventsManager::SendGameAnalyticsImpressionsIntervalEvent(int interval, double revenue) {
    if (auto* analytics = AnalyticsClient())
        analytics->NewDesignEvent("Ad_Impressions:Intervals:" + std::to_string(interval),
                                  static_cast<float>(revenue));
}

void OrvelSDKEventsManager::SendGameAnalyticsThemeEvent(ProgressionStatus status,
                                                        const std::string& themeName) {
    // The fixed "theme" comes first and the theme's name second, which keeps themes apart from the
    // level names that other progression events put first.
    if (auto* analytics = AnalyticsClient()) analytics->NewProgressionEvent(status, "theme", themeName);
}

// --- helpers ------------------------------------------------------------------------------------------

OrvelAdjustEvents& OrvelSDKEventsManager::Sender() {
    // Resolved on each call, so a sender assigned later is picked up. The fallback is a member of
    // this manager, so the returned reference must not be kept beyond the manager's life.
    if (OrvelAdjustEvents* scene = adjustEvents.Get()) return *scene;
    return ownSender_;
}

// Returns null when no analytics service is installed; each caller tests for that and sends
// nothing.
platform::Analytics* OrvelSDKEventsManager::AnalyticsClient() const {
    return runtime().Service<platform::Analytics>();
}
