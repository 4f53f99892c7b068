/*
 * Records analytics events in lists a test can read, and serves remote values from a map that is
 * withheld until the first DeliverRemoteConfigs answer has run.
 */
#include "platform/scripted/ScriptedAnalytics.h"

#include <utility>

namespace platform {

void ScriptedAnalytics::NewAdEvent(AdAction action, AdType type, const std::string& adSdkName,
                                   const std::string& placement, int64_t durationMs) {
    calls.push_back("NewAdEvent");
    adEvents.push_back({action, type, adSdkName, placement, durationMs});
}

void ScriptedAnalytics::NewProgressionEvent(ProgressionStatus status, const std::string& progression01,
                                            const std::string& progression02, const std::string& progression03) {
    calls.push_back("NewProgressionEvent");
    progressionEvents.push_back({status, progression01, progression02, progression03});
}

void ScriptedAnalytics::NewDesignEvent(const std::string& eventId, std::optional<float> value,
                                       const Fields& customFields) {
    calls.push_back("NewDesignEvent");
    designEvents.push_back({eventId, value, customFields});
}

bool ScriptedAnalytics::IsRemoteConfigsReady() {
    calls.push_back("IsRemoteConfigsReady");
    return ready_;
}

std::optional<std::string> ScriptedAnalytics::GetRemoteConfigsValueAsString(const std::string& key) {
    calls.push_back("GetRemoteConfigsValueAsString(" + key + ")");
    // Before the first delivery a lookup gives the same nullopt as an unknown key; only
    // IsRemoteConfigsReady tells them apart.
    if (!ready_) return std::nullopt;
    auto it = remoteConfigs_.find(key);
    if (it == remoteConfigs_.end()) return std::nullopt;
    return it->second;
}

void ScriptedAnalytics::DeliverRemoteConfigs(std::map<std::string, std::string> values) {
    answers.Post([this, values = std::move(values)] {
        // The new map replaces the old one, so keys left out of a later delivery disappear. Values
        // and flag are set before the event so that listeners can read them at once.
        remoteConfigs_ = values;
        ready_ = true;
        RaiseRemoteConfigsUpdated();
    });
}

}  // namespace platform
