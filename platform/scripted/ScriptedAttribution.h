#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Attribution.h"

namespace platform {

/// The attribution client for tests: records the configuration and every event as given.
class ScriptedAttribution final : public Attribution {
public:
    std::vector<std::string> calls;  ///< "Start", "TrackEvent(token)", "TrackAdRevenue(source)"
    std::optional<AttributionConfig> config;  ///< of the last Start
    std::vector<AttributionEvent> events;
    std::vector<AttributionAdRevenue> adRevenues;

    void Start(const AttributionConfig& startConfig) override {
        calls.push_back("Start");
        config = startConfig;
    }
    void TrackEvent(const AttributionEvent& event) override {
        calls.push_back("TrackEvent(" + event.token + ")");
        events.push_back(event);
    }
    void TrackAdRevenue(const AttributionAdRevenue& revenue) override {
        calls.push_back("TrackAdRevenue(" + revenue.source + ")");
        adRevenues.push_back(revenue);
    }
};

}  // namespace platform
