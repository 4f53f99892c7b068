/*
 * Fetches the analytics service from the runtime and starts it; OrvelTrackingManager catches the
 * exception that a missing client causes.
 */
#include "sdk/Scripts/Tracking/OrvelSDKGameAnalyticsSDKInitializer.h"

#include <stdexcept>

#include "platform/Analytics.h"

void OrvelSDKGameAnalyticsSDKInitializer::Initialize() {
    runtime().log().Info("[OrvelSDK:GameAnalytics] GameAnalyticsSDKInitializer Initialize");
    platform::Analytics* client = runtime().Service<platform::Analytics>();
    if (!client) throw std::runtime_error("no analytics client is installed");
    client->Initialize();
}
