/*
 * Imitates the social SDK's start with two flags and writes a record of each call to the event
 * log. Init sets starting_ and posts a task that replaces it with initialized_; activations are
 * accepted only from then on. Record adds the game time to what NewRecord built, and a non-empty
 * reason marks the call as refused.
 */
#include "platform/standin/StandInSocialSdk.h"

#include <utility>

#include "engine/RuntimeApi.h"

namespace platform {

using engine::json::Value;

StandInSocialSdk::StandInSocialSdk(engine::Runtime& runtime, std::shared_ptr<EventLog> events,
                                   double initDelaySeconds)
    : runtime_(runtime), events_(std::move(events)), initDelaySeconds_(initDelaySeconds) {}

void StandInSocialSdk::Init(InitCallback onInitComplete, HideCallback onHide) {
    // A refused start drops both of its callbacks; the hide callback of the first start stays in
    // place.
    if (starting_ || initialized_)
        return Record(NewRecord("start"), "SDK already started", engine::LogSeverity::Warning);
    starting_ = true;
    onHide_ = std::move(onHide);
    Record(NewRecord("start"), {}, engine::LogSeverity::Info);
    Later([this, onInitComplete = std::move(onInitComplete)] {
        // The flags change before the callback, so an ActivateApp made inside it is accepted.
        starting_ = false;
        initialized_ = true;
        Record(NewRecord("started"), {}, engine::LogSeverity::Info);
        if (onInitComplete) onInitComplete();
    }, initDelaySeconds_);
}

void StandInSocialSdk::ActivateApp() {
    std::string reason = initialized_ ? std::string() : "App activation before the SDK has started";
    Record(NewRecord("activateApp"), reason, engine::LogSeverity::Error);
}

void StandInSocialSdk::SetGameShown(bool isGameShown) {
    Later([this, isGameShown] {
        Value record = NewRecord("gameShown");
        record.Add("isGameShown", Value::Bool(isGameShown));
        Record(std::move(record), {}, engine::LogSeverity::Info);
        if (onHide_) onHide_(isGameShown);
    }, 0);
}

Value StandInSocialSdk::NewRecord(const char* kind) const {
    Value record = Value::MakeObject();
    record.Add("service", Value::String("social"));
    record.Add("kind", Value::String(kind));
    return record;
}

void StandInSocialSdk::Record(Value record, const std::string& reason, engine::LogSeverity severity) {
    record.Add("gameTime", Value::Number(runtime_.time.time));
    if (!reason.empty()) {
        // Logged before "rejected" is added, so the line gives the reason once.
        runtime_.log().Write(severity, "[Facebook] " + reason + ": " + engine::json::Dump(record));
        record.Add("rejected", Value::String(reason));
    }
    events_->Write(record);
}

void StandInSocialSdk::Later(std::function<void()> answer, double delaySeconds) {
    // Holding only a weak reference lets tasks that outlive the object do nothing.
    std::weak_ptr<int> alive = alive_;
    runtime_.Post([alive, answer = std::move(answer)] {
        if (!alive.expired()) answer();
    }, delaySeconds);
}

}  // namespace platform
