#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "engine/RuntimeApi.h"
#include "platform/Analytics.h"
#include "platform/Attribution.h"

/// The attribution half of the events fan-out: builds each event from its token and tracks it
/// at once. It holds no state, so any object of it sends the same events.
class OrvelAdjustEvents : public engine::Component {
public:
    using PartnerParameters = std::map<std::string, std::string>;

    /// An event of `token` with a fresh callback id and the partner parameter "name" first;
    /// a deduplicated event also gets the id "<name>_<unix seconds>_<callback id>".
    static platform::AttributionEvent InstantiateNewEvent(
        const std::string& token, const std::string& name, bool deduplicate = false,
        const PartnerParameters* partnerParameters = nullptr);
    /// The token of an ad action, or nothing when the action is not tracked.
    static std::optional<std::string> GetAdEventToken(platform::AdAction adAction, platform::AdType adType);

    void SendAdEvent(platform::AdAction adAction, platform::AdType adType, const std::string& adProvider,
                     const std::string& adReason, int64_t duration);
    void LevelStarted(const std::string& levelName);
    void LevelCompleted(const std::string& levelName);
    void LevelComplete(const std::string& levelName, const std::string& token);
    void LevelCompletedLtv(const std::string& levelName, const std::string& token, float completionTime,
                           float rewardedCount, float interstitialCount, double revenue);
    void AdImpressionsInterval(const std::string& token, int interval, double revenue);
    void SendFirstActivationEvent(const std::string& token);
    void LevelCompletedTheme(const std::string& themeName, const std::string& token);
    /// An event named by the caller; an empty token sends nothing.
    void SendData(const std::string& token, const std::string& eventName,
                  const PartnerParameters* partnerParameters = nullptr);

private:
    static void Track(const platform::AttributionEvent& event);
};
