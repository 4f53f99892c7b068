#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "engine/Log.h"
#include "platform/Attribution.h"
#include "platform/EventLog.h"
#include "platform/standin/ServiceRules.h"

namespace engine {
class Runtime;
}

namespace platform {

/// The attribution client of the native program and the browser: records every event it is
/// handed to the event log and checks it against the service's rules. What the service would
/// reject is logged as an error ("[Adjust] <reason>: <event>") and recorded with "rejected".
/// Events handed over before the start are recorded as queued and sent at the start, as the
/// real client does; an event repeating a recent deduplication id is dropped.
class StandInAttribution final : public Attribution {
public:
    /// `deduplicationWindow`: how many of the last deduplication ids are remembered.
    StandInAttribution(engine::Runtime& runtime, std::shared_ptr<EventLog> events,
                       size_t deduplicationWindow = ServiceRules::DEDUPLICATION_WINDOW);

    void Start(const AttributionConfig& config) override;
    void TrackEvent(const AttributionEvent& event) override;
    void TrackAdRevenue(const AttributionAdRevenue& revenue) override;

    /// True after a successful Start.
    bool IsStarted() const { return started_; }
    /// Events waiting for the start.
    size_t QueuedCount() const { return queue_.size(); }

private:
    struct Queued {
        engine::json::Value record;
        std::string deduplicationId;
    };

    engine::json::Value NewRecord(const char* kind) const;
    engine::json::Value PartnerParameters(const AttributionEvent& event);
    void SendOrQueue(engine::json::Value record, std::string deduplicationId);
    void Send(engine::json::Value record, const std::string& deduplicationId);
    bool IsRecentDuplicate(const std::string& deduplicationId);
    void Record(engine::json::Value record, const std::string& reason, engine::LogSeverity severity);
    void Say(engine::LogSeverity severity, const std::string& line);

    engine::Runtime& runtime_;
    std::shared_ptr<EventLog> events_;
    size_t deduplicationWindow_;
    bool started_ = false;
    AttributionLogLevel logLevel_ = AttributionLogLevel::Info;
    std::vector<Queued> queue_;
    std::deque<std::string> recentDeduplicationIds_;  // oldest first
};

}  // namespace platform
