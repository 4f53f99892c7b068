#pragma once

#include "engine/RuntimeApi.h"

/// Starts the analytics client; its game and secret keys are the client's own configuration.
class OrvelSDKGameAnalyticsSDKInitializer : public engine::Component {
public:
    /// Starts the client; throws std::runtime_error when no analytics client is installed.
    void Initialize();
};
