/*
 * Starts the attribution client from the component's settings and then passes ad revenue on to it.
 * Initialize checks the app token, starts the client and only then subscribes to the mediation
 * client, so the start call precedes any impression this listener receives. Each impression
 * arrives in ImpressionDataReadyEvent, which looks the attribution client up again and hands it
 * one revenue record.
 */
#include "sdk/Scripts/Adjust/OrvelSDKAdjustInitializer.h"

#include <stdexcept>

#include "engine/WeakCallback.h"

bool OrvelSDKAdjustInitializer::Initialize() {
    if (appToken.empty()) {
        runtime().log().Error(
            "Adjust App Token is not set. Please set the app token in the OrvelAdjustInitializer component.");
        return false;
    }
    platform::Attribution* attribution = runtime().Service<platform::Attribution>();
    if (!attribution) throw std::runtime_error("no attribution client is installed");

    platform::AttributionConfig config;
    config.appToken = appToken;
    config.environment = environment;
    config.facebookAppId = facebookAppId;
    config.costDataInAttribution = true;
    config.logLevel = logLevel;
    attribution->Start(config);

    // The mediation client keeps its listeners for good; this one goes quiet with the component.
    if (platform::AdMediation* mediation = runtime().Service<platform::AdMediation>()) {
        mediation->AddImpressionDataListener(
            engine::WeakCallback(this, &OrvelSDKAdjustInitializer::ImpressionDataReadyEvent));
    }
    // True also when no mediation client is installed; only the revenue forwarding is then absent.
    return true;
}

void OrvelSDKAdjustInitializer::ImpressionDataReadyEvent(const platform::ImpressionData& impression) {
    // Tests that a value is present, not its size: a revenue of 0 is still reported.
    if (!impression.revenue) return;
    platform::Attribution* attribution = runtime().Service<platform::Attribution>();
    if (!attribution) return;
    platform::AttributionAdRevenue revenue;
    revenue.source = "ironsource_sdk";
    revenue.amount = *impression.revenue;
    revenue.currency = "USD";
    revenue.network = impression.adNetwork;
    revenue.adUnit = impression.adFormat;
    revenue.placement = impression.placement;
    attribution->TrackAdRevenue(revenue);
}
