#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

/// Where the attribution client reports; the numbers are the scene values.
enum class AttributionEnvironment { Sandbox = 0, Production = 1 };
/// How much the attribution client logs; the numbers are the scene values.
enum class AttributionLogLevel { Verbose = 1, Debug = 2, Info = 3, Warn = 4, Error = 5, Assert = 6, Suppress = 7 };

/// The attribution client's configuration, given once at its start.
struct AttributionConfig {
    std::string appToken;
    AttributionEnvironment environment = AttributionEnvironment::Sandbox;
    std::string facebookAppId;            ///< the social app id; may be empty
    bool costDataInAttribution = false;
    AttributionLogLevel logLevel = AttributionLogLevel::Info;
};

/// One attribution event, built by the caller and handed to TrackEvent.
struct AttributionEvent {
    std::string token;                    ///< six characters, [a-z0-9]
    std::string callbackId;               ///< comes back in the event's callbacks
    std::string deduplicationId;          ///< empty: not deduplicated
    std::vector<std::pair<std::string, std::string>> partnerParameters;  ///< in the order added

    explicit AttributionEvent(std::string eventToken = {}) : token(std::move(eventToken)) {}
    void AddPartnerParameter(std::string key, std::string value) {
        partnerParameters.emplace_back(std::move(key), std::move(value));
    }
};

/// One ad revenue report.
struct AttributionAdRevenue {
    std::string source;                   ///< for example "ironsource_sdk"
    double amount = 0;
    std::string currency;                 ///< ISO 4217, for example "USD"
    std::optional<int> impressionsCount;
    std::string network;
    std::string adUnit;
    std::string placement;
};

/// The attribution service client. Events are handed over and never answered.
class Attribution {
public:
    virtual ~Attribution() = default;

    /// Configures and starts the client; called once.
    virtual void Start(const AttributionConfig& config) = 0;
    /// Tracks an event.
    virtual void TrackEvent(const AttributionEvent& event) = 0;
    /// Tracks an ad revenue.
    virtual void TrackAdRevenue(const AttributionAdRevenue& revenue) = 0;
};

}  // namespace platform
