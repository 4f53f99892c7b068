#pragma once

#include <string>

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "platform/AdMediation.h"
#include "platform/Attribution.h"

/// Configures and starts the attribution client, then forwards the revenue of every ad
/// impression from the ad mediation client to it.
class OrvelSDKAdjustInitializer : public engine::Component {
public:
    using Environment = platform::AttributionEnvironment;
    using LogLevel = platform::AttributionLogLevel;

    std::string appToken;                        ///< set in the scene; empty: nothing starts
    std::string facebookAppId;                   ///< the social app id, set in the scene
    Environment environment = Environment::Sandbox;
    LogLevel logLevel = LogLevel::Info;

    /// Starts the client and subscribes to impressions; false, with an error line, when no app
    /// token is set. Throws std::runtime_error when no attribution client is installed.
    bool Initialize();
    /// Reports the impression's revenue; an impression without a revenue value is not reported.
    void ImpressionDataReadyEvent(const platform::ImpressionData& impression);

    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(OrvelSDKAdjustInitializer, appToken, facebookAppId)
};
