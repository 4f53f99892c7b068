#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/Json.h"
#include "engine/Log.h"
#include "platform/Analytics.h"
#include "platform/EventLog.h"

namespace engine {
class Runtime;
}

namespace platform {

/// The analytics client of the native program and the browser: records every event it is
/// handed to the event log and checks it against the service's rules. What the service would
/// reject is logged as an error ("[GameAnalytics] <reason>: <event>") and recorded with
/// "rejected" instead of being sent. Remote values arrive on a later frame after the start.
class StandInAnalytics final : public Analytics {
public:
    /// The stand-in's profile (assets/services/analytics.json).
    struct Profile {
        std::string gameKey = "0f3c9b7e21d84a6c95e0b1a7d3f86c42";
        std::string secretKey = "8d21f0c4b7e94a3d6c15f8e02b9a7d4c3e6f1a08";
        double remoteConfigsDelaySeconds = 1;  ///< real seconds from the start to the remote values
        std::map<std::string, std::string> remoteConfigs;
    };
    /// Reads a profile; unknown keys and values of the wrong kind are errors. On failure returns
    /// nullopt and, if asked, says why.
    static std::optional<Profile> ReadProfile(std::string_view text, std::string* error = nullptr);

    StandInAnalytics(engine::Runtime& runtime, std::shared_ptr<EventLog> events, Profile profile);
    /// With the default profile.
    StandInAnalytics(engine::Runtime& runtime, std::shared_ptr<EventLog> events);
    ~StandInAnalytics() override = default;

    void Initialize() override;
    void NewAdEvent(AdAction action, AdType type, const std::string& adSdkName, const std::string& placement,
                    int64_t durationMs) override;
    void NewProgressionEvent(ProgressionStatus status, const std::string& progression01,
                             const std::string& progression02 = {}, const std::string& progression03 = {}) override;
    void NewDesignEvent(const std::string& eventId, std::optional<float> value = {},
                        const Fields& customFields = {}) override;
    bool IsRemoteConfigsReady() override { return remoteConfigsReady_; }
    std::optional<std::string> GetRemoteConfigsValueAsString(const std::string& key) override;

    /// True after a successful Initialize.
    bool IsInitialized() const { return initialized_; }

private:
    // Events counted toward the service's limits, per game day of 86400 game seconds.
    struct DayCounts {
        int64_t day = 0;
        int events = 0;
        std::set<std::string> designIds;
        std::set<std::string> progressionIds;
    };
    enum class IdKind { Design, Progression, None };

    engine::json::Value NewRecord(const char* kind) const;
    void CheckAndRecord(engine::json::Value record, IdKind idKind, const std::string& id, std::string reason);
    std::string AdmitToday(IdKind idKind, const std::string& id);
    void Record(engine::json::Value record, const std::string& reason, engine::LogSeverity severity);
    void DeliverRemoteConfigs();

    engine::Runtime& runtime_;
    std::shared_ptr<EventLog> events_;
    Profile profile_;
    bool initialized_ = false;
    bool remoteConfigsReady_ = false;
    std::map<std::string, std::string> remoteConfigs_;
    DayCounts today_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // pending posts check it
};

}  // namespace platform
