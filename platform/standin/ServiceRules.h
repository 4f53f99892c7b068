#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Analytics.h"
#include "platform/Attribution.h"

namespace platform {

/// What the analytics and attribution services accept, as their documentation and client
/// validators state it. Each check returns why the real service would reject its input, or an
/// empty text when it accepts it; the texts are the stand-ins' error lines.
class ServiceRules {
public:
    // Analytics limits per day: 500 events per user, and unique ids per game (for one user the
    // event limit binds first).
    static constexpr int DAILY_EVENT_LIMIT = 500;
    static constexpr size_t DAILY_UNIQUE_DESIGN_IDS = 15000;
    static constexpr size_t DAILY_UNIQUE_PROGRESSION_IDS = 8000;
    static constexpr double DAY_SECONDS = 86400;
    /// How many deduplication ids the attribution client remembers by default.
    static constexpr size_t DEDUPLICATION_WINDOW = 10;

    // --- analytics --------------------------------------------------------------------------
    /// 1 to 5 ':'-separated parts, each 1 to 32 characters of [A-Za-z0-9 \-_.()!?].
    static std::string CheckDesignEventId(std::string_view eventId);
    /// Start, Complete or Fail; 01 required, 02 only with 01, 03 only with 01 and 02; each part
    /// given is 1 to 64 characters of the design id's character set. Empty parts are not given.
    static std::string CheckProgression(ProgressionStatus status, std::string_view progression01,
                                        std::string_view progression02, std::string_view progression03);
    /// Action and type from the service's lists, SDK name lower case without spaces or
    /// underscores, placement at most 64 characters.
    static std::string CheckAdEvent(AdAction action, AdType type, std::string_view adSdkName,
                                    std::string_view placement);
    /// 32 letters or digits.
    static std::string CheckGameKey(std::string_view gameKey);
    /// 40 letters or digits.
    static std::string CheckSecretKey(std::string_view secretKey);

    /// The names the analytics service uses for actions and types ("show", "rewarded_video").
    static const char* AdActionWireName(AdAction action);
    static const char* AdTypeWireName(AdType type);

    // --- attribution ------------------------------------------------------------------------
    /// Exactly 6 characters of [a-z0-9].
    static std::string CheckEventToken(std::string_view token);
    /// Present and 12 characters long.
    static std::string CheckAppToken(std::string_view appToken);
    /// ISO 4217 form: three capital letters.
    static std::string CheckCurrency(std::string_view currency);
    /// A non-empty source, an amount of 0 or more, a valid currency.
    static std::string CheckAdRevenue(const AttributionAdRevenue& revenue);
    /// One of the sources the service names (ironsource_sdk, applovin_max_sdk, ...).
    static bool IsKnownAdRevenueSource(std::string_view source);
};

}  // namespace platform
