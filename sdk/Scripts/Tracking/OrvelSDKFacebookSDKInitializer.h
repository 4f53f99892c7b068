#pragma once

#include "engine/RuntimeApi.h"

namespace platform {
class SocialSdk;
}

/// Starts the social SDK once and reports app activations; while the SDK's own screen covers
/// the game, game time stands still.
class OrvelSDKFacebookSDKInitializer : public engine::Component {
public:
    /// Starts the SDK, or reports an activation when it has started already. The consent flag
    /// reaches the completion step and changes nothing. Throws std::runtime_error when no
    /// social SDK client is installed.
    void Initialize(bool hasConsent);

private:
    void InitCallback(bool hasConsent);
    void OnHideUnity(bool isGameShown);
    platform::SocialSdk& Client() const;
};
