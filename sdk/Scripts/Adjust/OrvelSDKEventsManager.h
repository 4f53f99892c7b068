#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "platform/Analytics.h"
#include "sdk/Scripts/Adjust/OrvelAdjustEvents.h"
#include "sdk/Singleton.h"

namespace Orvel::SDK {
// The analytics client's own enumerations: their numbers are what it receives.
using platform::AdAction;
using platform::AdType;
using platform::ProgressionStatus;
}  // namespace Orvel::SDK

/// The one door of every analytics and attribution event: turns a business event into the
/// analytics event and the attribution event, each behind its own switch, analytics first.
/// Events are handed over without waiting for an answer; whether the clients have started is
/// their business.
class OrvelSDKEventsManager : public Orvel::SDK::Singleton<OrvelSDKEventsManager> {
public:
    using AdAction = platform::AdAction;
    using AdType = platform::AdType;
    using ProgressionStatus = platform::ProgressionStatus;
    using PartnerParameters = OrvelAdjustEvents::PartnerParameters;

    bool sendGameAnalyticsEvents = true;          ///< send the analytics side of each event
    bool sendAdjustEvents = true;                 ///< send the attribution side of each event
    engine::Ref<OrvelAdjustEvents> adjustEvents;  ///< the attribution sender, set in the scene

    /// The registered events manager; when there is none, an existing one or a new object
    /// "EventsManager" that survives scene loads.
    static OrvelSDKEventsManager* Instance();

    void Awake() override;
    void OnDestroy() override;

    // --- fan-out ------------------------------------------------------------------------------
    void SendAdEvents(AdAction adAction, AdType adType, const std::string& adProvider,
                      const std::string& adReason, int64_t duration);
    void SendLevelStartEvents(const std::string& levelName);
    void SendLevelCompleteEvents(const std::string& levelName);
    void SendLevelCompleteLtvEvent(const std::string& levelName,
                                   const std::string& adjustLevelCompleteEventToken, float completionTime,
                                   float rewardedCount, float interstitialCount, double revenue);
    void SendAdImpressionsIntervalEvent(const std::string& adjustImpressionsIntervalToken, int interval,
                                        double revenue);
    void SendLevelCompleteThemeEvent(const std::string& themeName, const std::string& adjustThemeEventToken);
    void SendFirstActivationEvent(const std::string& adjustFirstActivationToken);
    void SendLevelFailEvents(const std::string& levelName);
    void SendDataEvents(const std::string& adjustToken, const std::string& eventName,
                        const std::optional<PartnerParameters>& partnerParameters = std::nullopt);

    // --- analytics only, past the switch ------------------------------------------------------
    void SendGameAnalyticsLevelStartEvent(const std::string& levelName);
    void SendGameAnalyticsLevelFailEvent(const std::string& levelName);
    void SendGameAnalyticsLevelCompleteEvent(const std::string& levelName);
    void SendGameAnalyticsLevelEvent(ProgressionStatus status, const std::string& levelName);
    /// Four progression events: levelName with "ads_interstitial", "ads_rewarded",
    /// "completion_time" and "revenue", each with its value as the third level.
    void SendGameAnalyticsLevelLtvEvent(ProgressionStatus status, const std::string& levelName,
                                        float completionTime, float rewardedCount, float interstitialCount,
                                        double revenue);

    // --- the analytics halves of the fan-out ----------------------------------------------------
    void SendGameAnalyticsAdEvent(AdAction adAction, AdType adType, const std::string& adProvider,
                                  const std::string& adReason, int64_t duration);
    void SendGameAnalyticsImpressionsIntervalEvent(int interval, double revenue);
    void SendGameAnalyticsThemeEvent(ProgressionStatus status, const std::string& themeName);

private:
    OrvelAdjustEvents& Sender();
    platform::Analytics* AnalyticsClient() const;

    OrvelAdjustEvents ownSender_;  // used while the scene sets none; the sender holds no state

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(OrvelSDKEventsManager, sendGameAnalyticsEvents, sendAdjustEvents, adjustEvents)
};
