#pragma once

namespace app {

class ComponentRegistry;

/// The SDK's ad policy, level brackets, connectivity watchdog and ad unit manager (AdsManager,
/// AdBracketManager, InternetManager, AdUnitManager), as assets/sdk/ads.json names them.
void AddSdkAdsPolicyComponents(ComponentRegistry& registry);

}  // namespace app
