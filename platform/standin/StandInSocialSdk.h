#pragma once

#include <memory>
#include <string>

#include "engine/Json.h"
#include "engine/Log.h"
#include "platform/EventLog.h"
#include "platform/SocialSdk.h"

namespace engine {
class Runtime;
}

namespace platform {

/// The social SDK of the native program and the browser: records its start, each app
/// activation and each covering of the game to the event log. A start completes on a later
/// frame; what the real SDK refuses (a second start, an activation before the start) is
/// logged as an error ("[Facebook] <reason>: <event>") and recorded with "rejected".
class StandInSocialSdk final : public SocialSdk {
public:
    /// `initDelaySeconds`: real seconds from Init to its completion.
    StandInSocialSdk(engine::Runtime& runtime, std::shared_ptr<EventLog> events, double initDelaySeconds = 0);

    void Init(InitCallback onInitComplete, HideCallback onHide) override;
    bool IsInitialized() override { return initialized_; }
    void ActivateApp() override;

    /// The SDK's own screen covers (false) or uncovers (true) the game; the hide callback
    /// hears it on a later frame.
    void SetGameShown(bool isGameShown);

private:
    engine::json::Value NewRecord(const char* kind) const;
    void Record(engine::json::Value record, const std::string& reason, engine::LogSeverity severity);
    void Later(std::function<void()> answer, double delaySeconds);

    engine::Runtime& runtime_;
    std::shared_ptr<EventLog> events_;
    double initDelaySeconds_;
    bool starting_ = false;
    bool initialized_ = false;
    HideCallback onHide_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // pending answers check it
};

}  // namespace platform
