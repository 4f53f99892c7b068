/*
 * Checks the component that starts the attribution client and passes ad revenue on to it. The
 * fixture puts scripted services at both ends, mediation as the source and attribution as the
 * target, and fills in the component's settings. Each test calls Initialize first; the later ones
 * then report impressions to mediation and look at what arrives at attribution.
 */
#include "sdk/Scripts/Adjust/OrvelSDKAdjustInitializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "platform/scripted/ScriptedAdMediation.h"
#include "platform/scripted/ScriptedAttribution.h"

namespace {

using platform::AttributionEnvironment;
using platform::AttributionLogLevel;

class OrvelSDKAdjustInitializerTest : public ::testing::Test {
protected:
    OrvelSDKAdjustInitializerTest() {
        rt.SetService<platform::Attribution>(attribution);
        rt.SetService<platform::AdMediation>(mediation);
        initializer = &rt.CreateObject("Adjust").AddComponent<OrvelSDKAdjustInitializer>();
        // The settings are plain fields filled in after the component is added, so they must be in
        // place before Initialize reads them.
        initializer->appToken = "abcdef123456";
        initializer->facebookAppId = "1234567890";
        initializer->environment = AttributionEnvironment::Production;
        initializer->logLevel = AttributionLogLevel::Warn;
    }

    // An empty revenue means that none was reported, which is not the same as 0. The ad unit and
    // the ad format hold different texts, so a check can tell which one was forwarded.
    static platform::AdInfo Impression(std::optional<double> revenue) {
        platform::AdInfo info;
        info.adUnitId = "unit-7";
        info.adFormat = "rewarded_video";
        info.adNetwork = "unity";
        info.placement = "juggle_rw";
        info.revenue = revenue;
        return info;
    }

    engine::Runtime rt;
    std::shared_ptr<platform::ScriptedAttribution> attribution = std::make_shared<platform::ScriptedAttribution>();
    std::shared_ptr<platform::ScriptedAdMediation> mediation = std::make_shared<platform::ScriptedAdMediation>();
    OrvelSDKAdjustInitializer* initializer = nullptr;
};

TEST_F(OrvelSDKAdjustInitializerTest, StartsTheClientWithTheSceneValuesAndCostDataOn) {
    initializer->Initialize();

    ASSERT_TRUE(attribution->config);
    EXPECT_EQ(attribution->config->appToken, "abcdef123456");
    EXPECT_EQ(attribution->config->environment, AttributionEnvironment::Production);
    EXPECT_EQ(attribution->config->facebookAppId, "1234567890");
    // The fixture sets nothing for cost data, so it is on without a scene setting.
    EXPECT_TRUE(attribution->config->costDataInAttribution);
    EXPECT_EQ(attribution->config->logLevel, AttributionLogLevel::Warn);
}

TEST_F(OrvelSDKAdjustInitializerTest, ForwardsEachImpressionWithARevenueAsIronSourceAdRevenue) {
    initializer->Initialize();
    mediation->ReportImpression(Impression(0.0125));
    // With no amount there is no revenue to forward, so only the first of the two impressions
    // arrives.
    mediation->ReportImpression(Impression(std::nullopt));

    ASSERT_EQ(attribution->adRevenues.size(), 1u);
    const platform::AttributionAdRevenue& revenue = attribution->adRevenues[0];
    EXPECT_EQ(revenue.source, "ironsource_sdk");
    EXPECT_DOUBLE_EQ(revenue.amount, 0.0125);
    EXPECT_EQ(revenue.currency, "USD");
    EXPECT_EQ(revenue.network, "unity");
    EXPECT_EQ(revenue.adUnit, "rewarded_video");  // the ad format, as the service reports it
    EXPECT_EQ(revenue.placement, "juggle_rw");
}

TEST_F(OrvelSDKAdjustInitializerTest, ImpressionsAreNoLongerForwardedOnceTheInitializerIsGone) {
    initializer->Initialize();
    rt.Destroy(initializer->gameObject());
    rt.Step(0.1f);

    // The fixture keeps the mediation service alive after the component is gone. A subscription
    // left behind would be called here with its owner destroyed, so the component has to remove it
    // when it goes.
    mediation->ReportImpression(Impression(0.5));
    EXPECT_TRUE(attribution->adRevenues.empty());
}

}  // namespace
