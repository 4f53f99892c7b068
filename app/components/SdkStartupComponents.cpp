/*
 * Registers the components of the SDK's start-up: the privacy and tracking managers, the
 * initializers of the analytics, Facebook and Adjust SDKs, the app list fetcher and the level
 * manager. Only the Adjust initializer has a reader of its own here, because its two enum fields
 * are written as words in the file.
 */
#include "app/ComponentRegistry.h"
#include "app/components/SdkStartupRegistrations.h"
#include "sdk/LevelManager.h"
#include "sdk/Scripts/Adjust/OrvelSDKAdjustInitializer.h"
#include "sdk/Scripts/Tracking/AppListFetcher.h"
#include "sdk/Scripts/Tracking/OrvelIosPrivacyManager.h"
#include "sdk/Scripts/Tracking/OrvelSDKFacebookSDKInitializer.h"
#include "sdk/Scripts/Tracking/OrvelSDKGameAnalyticsSDKInitializer.h"
#include "sdk/Scripts/Tracking/OrvelTrackingManager.h"
#include "sdk/Scripts/Tracking/OrvelUmpPrivacyManager.h"

namespace app {

using engine::json::Value;

void AddSdkStartupComponents(ComponentRegistry& registry) {
    registry.Add<OrvelUmpPrivacyManager>("OrvelUmpPrivacyManager");
    registry.Add<OrvelIosPrivacyManager>("OrvelIosPrivacyManager");
    // The start state (flags, retry count) is never read from a file.
    registry.Add<OrvelTrackingManager>("OrvelTrackingManager");
    registry.Add<OrvelSDKGameAnalyticsSDKInitializer>("OrvelSDKGameAnalyticsSDKInitializer");
    registry.Add<OrvelSDKFacebookSDKInitializer>("OrvelSDKFacebookSDKInitializer");
    registry.Add<OrvelSDKAdjustInitializer>("OrvelSDKAdjustInitializer", [](OrvelSDKAdjustInitializer& c,
                                                                            const Value& f, RefResolver& r) {
        using Environment = OrvelSDKAdjustInitializer::Environment;
        using LogLevel = OrvelSDKAdjustInitializer::LogLevel;
        // The table holds the spellings a file may use: "Sandbox" sets Environment::Sandbox. The
        // words are part of the file format, so renaming an enum value must leave its string
        // alone.
        ReadEnum(f, "environment", c.environment,
                 {{"Sandbox", Environment::Sandbox}, {"Production", Environment::Production}}, r);
        // A log level added to the enum cannot be chosen from a file until it has a row here.
        ReadEnum(f, "logLevel", c.logLevel,
                 {{"Verbose", LogLevel::Verbose}, {"Debug", LogLevel::Debug}, {"Info", LogLevel::Info},
                  {"Warn", LogLevel::Warn}, {"Error", LogLevel::Error}, {"Assert", LogLevel::Assert},
                  {"Suppress", LogLevel::Suppress}},
                 r);
    });
    registry.Add<AppListFetcher>("AppListFetcher");
    // The counter comes from the store at start, never from a file.
    registry.Add<LevelManager>("LevelManager");
}

}  // namespace app
