/*
 * Records attribution starts, events and ad revenue in the event log, and prints refusals and
 * warnings as far as the configured log level allows. A tracked item is checked at once; if it
 * passes, it is sent when the client has started, or queued until Start succeeds and sends the
 * queue in order. Duplicate ids are looked for only at sending, so queued events are compared in
 * the order they leave the queue. Record writes every outcome, refused ones with their reason.
 */
#include "platform/standin/StandInAttribution.h"

#include <algorithm>
#include <utility>

#include "engine/RuntimeApi.h"

namespace platform {

namespace {

using engine::json::Value;

const char* LogLevelName(AttributionLogLevel level) {
    switch (level) {
        case AttributionLogLevel::Verbose: return "verbose";
        case AttributionLogLevel::Debug: return "debug";
        case AttributionLogLevel::Info: return "info";
        case AttributionLogLevel::Warn: return "warn";
        case AttributionLogLevel::Error: return "error";
        case AttributionLogLevel::Assert: return "assert";
        case AttributionLogLevel::Suppress: return "suppress";
    }
    return "info";
}

// The least severe line the client prints at each log level.
bool Prints(AttributionLogLevel level, engine::LogSeverity severity) {
    // Relies on the levels being declared from Verbose up to Suppress. At Warn, an Info line fails
    // (Warn <= Info is false) while warnings and errors pass; at Assert or Suppress none of the
    // three is printed.
    switch (severity) {
        case engine::LogSeverity::Info: return level <= AttributionLogLevel::Info;
        case engine::LogSeverity::Warning: return level <= AttributionLogLevel::Warn;
        case engine::LogSeverity::Error: return level <= AttributionLogLevel::Error;
    }
    return true;
}

}  // namespace

StandInAttribution::StandInAttribution(engine::Runtime& runtime, std::shared_ptr<EventLog> events,
                                       size_t deduplicationWindow)
    : runtime_(runtime), events_(std::move(events)), deduplicationWindow_(deduplicationWindow) {}

void StandInAttribution::Start(const AttributionConfig& config) {
    Value record = NewRecord("start");
    record.Add("appToken", Value::String(config.appToken));
    record.Add("environment",
               Value::String(config.environment == AttributionEnvironment::Production ? "production" : "sandbox"));
    record.Add("facebookAppId", Value::String(config.facebookAppId));
    record.Add("costDataInAttribution", Value::Bool(config.costDataInAttribution));
    record.Add("logLevel", Value::String(LogLevelName(config.logLevel)));
    // A refused start changes nothing: the queue and the log level stay, and a first start with a
    // bad token can be repeated with a good one.
    std::string reason = started_ ? "Adjust already started" : ServiceRules::CheckAppToken(config.appToken);
    if (!reason.empty()) return Record(std::move(record), reason, engine::LogSeverity::Error);

    started_ = true;
    // Set before the queue is sent, so lines about queued duplicates already follow the new level.
    logLevel_ = config.logLevel;
    Record(std::move(record), {}, engine::LogSeverity::Info);
    std::vector<Queued> queued;
    // Moves the entries into a local list, leaving the member empty, so each is sent once.
    queued.swap(queue_);
    for (auto& event : queued) Send(std::move(event.record), event.deduplicationId);
}

void StandInAttribution::TrackEvent(const AttributionEvent& event) {
    Value record = NewRecord("event");
    record.Add("token", Value::String(event.token));
    if (!event.callbackId.empty()) record.Add("callbackId", Value::String(event.callbackId));
    if (!event.deduplicationId.empty()) record.Add("deduplicationId", Value::String(event.deduplicationId));
    // Built before the token check, so dropped or overwritten parameters are reported even for an
    // event that is then refused.
    record.Add("partnerParameters", PartnerParameters(event));
    std::string reason = ServiceRules::CheckEventToken(event.token);
    if (!reason.empty()) return Record(std::move(record), reason, engine::LogSeverity::Error);
    SendOrQueue(std::move(record), event.deduplicationId);
}

void StandInAttribution::TrackAdRevenue(const AttributionAdRevenue& revenue) {
    Value record = NewRecord("adRevenue");
    record.Add("source", Value::String(revenue.source));
    record.Add("amount", Value::Number(revenue.amount));
    record.Add("currency", Value::String(revenue.currency));
    if (revenue.impressionsCount) record.Add("impressionsCount", Value::Integer(*revenue.impressionsCount));
    record.Add("network", Value::String(revenue.network));
    record.Add("adUnit", Value::String(revenue.adUnit));
    record.Add("placement", Value::String(revenue.placement));
    std::string reason = ServiceRules::CheckAdRevenue(revenue);
    if (!reason.empty()) return Record(std::move(record), reason, engine::LogSeverity::Error);
    // An unknown source only warns; the revenue is still sent or queued.
    if (!ServiceRules::IsKnownAdRevenueSource(revenue.source))
        Say(engine::LogSeverity::Warning, "[Adjust] Unknown ad revenue source: " + engine::json::Dump(record));
    SendOrQueue(std::move(record), {});
}

Value StandInAttribution::NewRecord(const char* kind) const {
    Value record = Value::MakeObject();
    record.Add("service", Value::String("attribution"));
    record.Add("kind", Value::String(kind));
    return record;
}

// As the client stores them: an empty key or value is refused, a repeated key takes the later value.
Value StandInAttribution::PartnerParameters(const AttributionEvent& event) {
    Value parameters = Value::MakeObject();
    for (const auto& [key, value] : event.partnerParameters) {
        if (key.empty() || value.empty()) {
            Say(engine::LogSeverity::Error, "[Adjust] Partner parameter with an empty key or value dropped: " +
                                                engine::json::Quote(key) + " = " + engine::json::Quote(value));
            continue;
        }
        // The later value replaces the earlier one in place: a=1, b=2, a=3 leaves a=3 and b=2,
        // with one warning.
        if (Value* existing = parameters.Find(key)) {
            Say(engine::LogSeverity::Warning, "[Adjust] Partner parameter " + engine::json::Quote(key) +
                                                  " overwritten with " + engine::json::Quote(value));
            *existing = Value::String(value);
            continue;
        }
        parameters.Add(key, Value::String(value));
    }
    return parameters;
}

void StandInAttribution::SendOrQueue(Value record, std::string deduplicationId) {
    if (started_) return Send(std::move(record), deduplicationId);
    // An early item is recorded twice: now as a copy marked "queued", and again without the mark
    // when it is sent. The kept original has no game time yet, so tracking at 5 and starting at 8
    // gives records with times 5 and 8.
    Value queued = record;
    queued.Add("queued", Value::Bool(true));
    Record(std::move(queued), {}, engine::LogSeverity::Info);
    queue_.push_back({std::move(record), std::move(deduplicationId)});
}

void StandInAttribution::Send(Value record, const std::string& deduplicationId) {
    if (IsRecentDuplicate(deduplicationId))
        return Record(std::move(record), "Skipping duplicate deduplication id", engine::LogSeverity::Info);
    Record(std::move(record), {}, engine::LogSeverity::Info);
}

// Remembers a new id, forgetting the oldest beyond the window.
bool StandInAttribution::IsRecentDuplicate(const std::string& deduplicationId) {
    // An event without an id is never a duplicate, and a window of 0 turns the check off.
    if (deduplicationId.empty() || deduplicationWindow_ == 0) return false;
    auto& recent = recentDeduplicationIds_;
    if (std::find(recent.begin(), recent.end(), deduplicationId) != recent.end()) return true;
    // With a window of 2, ids a, b, c leave b and c, so a second a is accepted. A repeat that is
    // found does not move its id to the back, so it is forgotten no later than before.
    recent.push_back(deduplicationId);
    while (recent.size() > deduplicationWindow_) recent.pop_front();
    return false;
}

void StandInAttribution::Record(Value record, const std::string& reason, engine::LogSeverity severity) {
    record.Add("gameTime", Value::Number(runtime_.time.time));
    if (!reason.empty()) {
        Say(severity, "[Adjust] " + reason + ": " + engine::json::Dump(record));
        record.Add("rejected", Value::String(reason));
    }
    // The log level filters printed lines only; the event log receives the record at any level.
    events_->Write(record);
}

void StandInAttribution::Say(engine::LogSeverity severity, const std::string& line) {
    if (Prints(logLevel_, severity)) runtime_.log().Write(severity, line);
}

}  // namespace platform
