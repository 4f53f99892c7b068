#pragma once

namespace app {

class ComponentRegistry;

/// The SDK's consent-gated start-up and level timer: OrvelUmpPrivacyManager,
/// OrvelIosPrivacyManager, OrvelTrackingManager, OrvelSDKGameAnalyticsSDKInitializer,
/// OrvelSDKFacebookSDKInitializer, OrvelSDKAdjustInitializer, AppListFetcher and LevelManager.
/// The level timer's widgets are references: "progressBar" (an Image, named "LevelBar" in the
/// scene) and "levelText" (a Text, "LevelText").
void AddSdkStartupComponents(ComponentRegistry& registry);

}  // namespace app
