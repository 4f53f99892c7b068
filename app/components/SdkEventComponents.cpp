/*
 * Registers the SDK's event, attribution and remote config components, and loads the Adjust event
 * tokens from an optional JSON asset.
 */
#include <optional>
#include <string>

#include "app/ComponentRegistry.h"
#include "app/components/SdkRegistrations.h"
#include "engine/Log.h"
#include "sdk/OrvelRemoteConfigsManager.h"
#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"
#include "sdk/Scripts/Adjust/OrvelAdjustEventTokens.h"
#include "sdk/Scripts/Adjust/OrvelAdjustEvents.h"
#include "sdk/Scripts/Adjust/OrvelSDKEventsManager.h"
#include "sdk/Scripts/Ads/AdImpressionIntervalsManager.h"

namespace app {

using engine::json::Value;

void AddSdkEventComponents(ComponentRegistry& registry) {
    registry.Add<OrvelSDKEventsManager>("OrvelSDKEventsManager");
    registry.Add<OrvelAdjustEvents>("OrvelAdjustEvents");
    // The counters come from the store at start, never from a file.
    registry.Add<AdjustLtvCollector>("AdjustLtvCollector");
    registry.Add<AdImpressionIntervalsManager>("AdImpressionIntervalsManager");
    registry.Add<Orvel::SDK::OrvelRemoteConfigsManager>("OrvelRemoteConfigsManager");
}

void ConfigureAdjustTokens(const AssetSource& assets, engine::Log& log) {
    constexpr const char* kAsset = "sdk/adjust_tokens.json";
    std::optional<std::string> text = assets(kAsset);
    // With no text Configure is not called at all, so the token table stays untouched.
    if (!text) return;
    std::string error;
    // An unusable file does not stop the start: the failure is logged with the reason that
    // Configure put in `error`, and the function returns normally.
    if (!OrvelAdjustEventTokens::Configure(*text, &error))
        log.Warning(std::string(kAsset) + " is unusable (" + error + "); using the compiled-in tokens");
}

}  // namespace app
