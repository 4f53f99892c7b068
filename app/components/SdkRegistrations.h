#pragma once

#include "app/Assets.h"

namespace engine {
class Log;
}

namespace app {

class ComponentRegistry;

/// The SDK's event components: OrvelSDKEventsManager, OrvelAdjustEvents, AdjustLtvCollector,
/// AdImpressionIntervalsManager, OrvelRemoteConfigsManager.
void AddSdkEventComponents(ComponentRegistry& registry);

/// Reads the attribution account's tokens from "sdk/adjust_tokens.json", if shipped, into the
/// current runtime's token table; call it before the SDK's scene objects are built. A missing
/// asset keeps the compiled-in tokens quietly, an unusable one with a warning.
void ConfigureAdjustTokens(const AssetSource& assets, engine::Log& log);

}  // namespace app
