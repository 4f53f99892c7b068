/*
 * Turns each analytics call into a JSON record, finds a reason to refuse it or none, and writes it
 * to the event log either way. Events pass through CheckAndRecord, which needs a successful
 * Initialize and then applies the daily limits; Record is the common last step and adds the game
 * time. Initialize also posts the delivery of the remote values, so they can be read only some
 * time after the start. The per-day counters are shared by the three event methods and change only
 * for events that passed their own check.
 */
#include "platform/standin/StandInAnalytics.h"

#include "platform/standin/ProfileReader.h"

#include <cmath>
#include <utility>

#include "engine/RuntimeApi.h"
#include "platform/standin/ServiceRules.h"

namespace platform {

namespace {

using engine::json::Value;

// The real client drops events handed over before its start with a warning.
const char* const NOT_INITIALIZED = "SDK is not initialized";

Value FieldsObject(const std::map<std::string, std::string>& fields) {
    Value object = Value::MakeObject();
    for (const auto& [key, value] : fields) object.Add(key, Value::String(value));
    return object;
}

// Why a profile member is unreadable, or an empty text.
std::string ReadProfileMember(const std::string& key, const Value& value, StandInAnalytics::Profile& profile) {
    if (key == "gameKey" || key == "secretKey") {
        if (!value.IsString()) return key + " must be a string";
        (key == "gameKey" ? profile.gameKey : profile.secretKey) = value.AsString();
    } else if (key == "remoteConfigsDelaySeconds") {
        // Zero is accepted and posts the remote values without extra delay.
        if (!value.IsNumber() || value.AsNumber() < 0) return key + " must be a number of 0 or more";
        profile.remoteConfigsDelaySeconds = value.AsNumber();
    } else if (key == "remoteConfigs") {
        if (!value.IsObject()) return "remoteConfigs must be an object";
        for (const auto& [name, text] : value.AsMembers()) {
            if (!text.IsString()) return "remote config " + name + " must be a string";
            profile.remoteConfigs[name] = text.AsString();
        }
    } else {
        return "unknown key " + key;
    }
    return {};
}

}  // namespace

std::optional<StandInAnalytics::Profile> StandInAnalytics::ReadProfile(std::string_view text, std::string* error) {
    return ReadProfileObject<Profile>(text, error, "analytics profile", ReadProfileMember);
}

StandInAnalytics::StandInAnalytics(engine::Runtime& runtime, std::shared_ptr<EventLog> events, Profile profile)
    : runtime_(runtime), events_(std::move(events)), profile_(std::move(profile)) {}

StandInAnalytics::StandInAnalytics(engine::Runtime& runtime, std::shared_ptr<EventLog> events)
    : StandInAnalytics(runtime, std::move(events), Profile{}) {}

// The first reason found wins: a repeated start, then the game key, then the secret key. A refused
// start leaves initialized_ as it was, so a first start that failed on a key can be tried again,
// while a repeat after success posts no second delivery.
void StandInAnalytics::Initialize() {
    Value record = NewRecord("start");
    record.Add("gameKey", Value::String(profile_.gameKey));
    std::string reason = initialized_ ? "SDK already initialized" : ServiceRules::CheckGameKey(profile_.gameKey);
    if (reason.empty()) reason = ServiceRules::CheckSecretKey(profile_.secretKey);
    if (!reason.empty()) return Record(std::move(record), reason, engine::LogSeverity::Error);
    initialized_ = true;
    Record(std::move(record), {}, engine::LogSeverity::Info);
    // The posted call holds only a weak reference, so it does nothing once this object is gone.
    std::weak_ptr<int> alive = alive_;
    runtime_.Post([this, alive] {
        if (!alive.expired()) DeliverRemoteConfigs();
    }, profile_.remoteConfigsDelaySeconds);
}

void StandInAnalytics::NewAdEvent(AdAction action, AdType type, const std::string& adSdkName,
                                  const std::string& placement, int64_t durationMs) {
    Value record = NewRecord("ad");
    record.Add("action", Value::String(ServiceRules::AdActionWireName(action)));
    record.Add("type", Value::String(ServiceRules::AdTypeWireName(type)));
    record.Add("adSdkName", Value::String(adSdkName));
    record.Add("placement", Value::String(placement));
    record.Add("durationMs", Value::Integer(durationMs));
    // Ad events carry no id to keep unique, so they count toward the daily total alone.
    CheckAndRecord(std::move(record), IdKind::None, {}, ServiceRules::CheckAdEvent(action, type, adSdkName, placement));
}

void StandInAnalytics::NewProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                           const std::string& progression02, const std::string& progression03) {
    Value record = NewRecord("progression");
    record.Add("status", Value::String(ProgressionStatusName(status)));
    // The id joins the status name and the non-empty parts with colons, so the same level started
    // and completed takes two unique ids. Parts "w1", "l3" and an empty third give the status name
    // followed by ":w1:l3".
    std::string id = ProgressionStatusName(status);
    const std::pair<const char*, const std::string*> parts[] = {
        {"progression01", &progression01}, {"progression02", &progression02}, {"progression03", &progression03}};
    for (const auto& [name, part] : parts) {
        if (part->empty()) continue;
        record.Add(name, Value::String(*part));
        id += ':' + *part;
    }
    CheckAndRecord(std::move(record), IdKind::Progression, id,
                   ServiceRules::CheckProgression(status, progression01, progression02, progression03));
}

void StandInAnalytics::NewDesignEvent(const std::string& eventId, std::optional<float> value,
                                      const Fields& customFields) {
    Value record = NewRecord("design");
    record.Add("eventId", Value::String(eventId));
    // Tests presence, not the number: a value of 0 is recorded, a missing one leaves the member
    // out.
    if (value) record.Add("value", Value::Float(*value));
    if (!customFields.empty()) record.Add("customFields", FieldsObject(customFields));
    CheckAndRecord(std::move(record), IdKind::Design, eventId, ServiceRules::CheckDesignEventId(eventId));
}

std::optional<std::string> StandInAnalytics::GetRemoteConfigsValueAsString(const std::string& key) {
    // Both a read before delivery and an unknown key give nullopt; a value that is present but
    // empty is returned as an empty text.
    if (!remoteConfigsReady_) return std::nullopt;
    auto it = remoteConfigs_.find(key);
    if (it == remoteConfigs_.end()) return std::nullopt;
    return it->second;
}

Value StandInAnalytics::NewRecord(const char* kind) const {
    Value record = Value::MakeObject();
    record.Add("service", Value::String("analytics"));
    record.Add("kind", Value::String(kind));
    return record;
}

// The order the real client checks in: started, then the event itself, then the limits.
void StandInAnalytics::CheckAndRecord(Value record, IdKind idKind, const std::string& id, std::string reason) {
    // The caller has already computed `reason`, but before the start it is ignored in favour of
    // this warning. An event that failed its own check never reaches AdmitToday and so uses up
    // none of the day's allowance. The Error severity below matters only when there is a reason.
    if (!initialized_) return Record(std::move(record), NOT_INITIALIZED, engine::LogSeverity::Warning);
    if (reason.empty()) reason = AdmitToday(idKind, id);
    Record(std::move(record), reason, engine::LogSeverity::Error);
}

std::string StandInAnalytics::AdmitToday(IdKind idKind, const std::string& id) {
    // Days follow game time, not the calendar. With days of 86400 seconds, time 90000 gives
    // floor(1.04) = 1, which differs from the initial day 0 and clears all counts.
    const auto day = static_cast<int64_t>(std::floor(runtime_.time.time / ServiceRules::DAY_SECONDS));
    if (day != today_.day) {
        today_ = DayCounts{};
        today_.day = day;
    }
    if (today_.events >= ServiceRules::DAILY_EVENT_LIMIT) return "Daily limit of 500 events reached";
    // An id already seen today passes even when the set is full; only a new one can hit the limit.
    // Every refusal returns before the event counter rises, so refused events are not counted.
    if (idKind == IdKind::Design && !today_.designIds.count(id)) {
        if (today_.designIds.size() >= ServiceRules::DAILY_UNIQUE_DESIGN_IDS)
            return "Daily limit of 15000 unique design event ids reached";
        today_.designIds.insert(id);
    }
    if (idKind == IdKind::Progression && !today_.progressionIds.count(id)) {
        if (today_.progressionIds.size() >= ServiceRules::DAILY_UNIQUE_PROGRESSION_IDS)
            return "Daily limit of 8000 unique progression event ids reached";
        today_.progressionIds.insert(id);
    }
    today_.events++;
    return {};
}

// An event the service accepts is recorded as sent; one it refuses is logged and recorded
// with the reason.
void StandInAnalytics::Record(Value record, const std::string& reason, engine::LogSeverity severity) {
    // Added before the dump, so the log line shows the game time too; "rejected" comes after it,
    // since the line already opens with the reason.
    record.Add("gameTime", Value::Number(runtime_.time.time));
    if (!reason.empty()) {
        runtime_.log().Write(severity, "[GameAnalytics] " + reason + ": " + engine::json::Dump(record));
        record.Add("rejected", Value::String(reason));
    }
    events_->Write(record);
}

void StandInAnalytics::DeliverRemoteConfigs() {
    // The values and the ready flag are set before the update is raised, so a listener can read
    // them at once from inside its handler.
    remoteConfigs_ = profile_.remoteConfigs;
    remoteConfigsReady_ = true;
    Value record = NewRecord("remoteConfig");
    record.Add("values", FieldsObject(remoteConfigs_));
    Record(std::move(record), {}, engine::LogSeverity::Info);
    RaiseRemoteConfigsUpdated();
}

}  // namespace platform
