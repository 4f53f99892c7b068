#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Analytics.h"
#include "platform/scripted/ScriptedAnswers.h"

namespace platform {

/// The analytics client for tests: records every event; remote values arrive when the test
/// delivers them, on a later frame.
class ScriptedAnalytics final : public Analytics {
public:
    struct AdEvent {
        AdAction action;
        AdType type;
        std::string adSdkName;
        std::string placement;
        int64_t durationMs;
    };
    struct ProgressionEvent {
        ProgressionStatus status;
        std::string progression01, progression02, progression03;
    };
    struct DesignEvent {
        std::string eventId;
        std::optional<float> value;
        Fields customFields;
    };

    std::vector<std::string> calls;  ///< "Initialize", "NewAdEvent", "NewProgressionEvent", "NewDesignEvent",
                                     ///< "IsRemoteConfigsReady", "GetRemoteConfigsValueAsString(key)"
    std::vector<AdEvent> adEvents;
    std::vector<ProgressionEvent> progressionEvents;
    std::vector<DesignEvent> designEvents;
    ScriptedAnswers answers;

    void Initialize() override { calls.push_back("Initialize"); }
    void NewAdEvent(AdAction action, AdType type, const std::string& adSdkName, const std::string& placement,
                    int64_t durationMs) override;
    void NewProgressionEvent(ProgressionStatus status, const std::string& progression01,
                             const std::string& progression02 = {}, const std::string& progression03 = {}) override;
    void NewDesignEvent(const std::string& eventId, std::optional<float> value = {},
                        const Fields& customFields = {}) override;
    bool IsRemoteConfigsReady() override;
    std::optional<std::string> GetRemoteConfigsValueAsString(const std::string& key) override;

    /// The service delivers these remote values: on a later frame they become ready and the
    /// update listeners are told.
    void DeliverRemoteConfigs(std::map<std::string, std::string> values);

private:
    std::map<std::string, std::string> remoteConfigs_;
    bool ready_ = false;
};

}  // namespace platform
