// Every event operation handed to the stand-in services, which check what they are given
// against the rules of the real analytics and attribution services.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/RuntimeApi.h"
#include "platform/CryptoRandom.h"
#include "platform/EventLog.h"
#include "platform/MemoryStorage.h"
#include "platform/standin/StandInAnalytics.h"
#include "platform/standin/StandInAttribution.h"
#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"
#include "sdk/Scripts/Adjust/OrvelAdjustEventTokens.h"
#include "sdk/Scripts/Adjust/OrvelSDKEventsManager.h"

namespace {

using engine::LogSeverity;
using platform::AdAction;
using platform::AdType;
using platform::ProgressionStatus;
using Tokens = OrvelAdjustEventTokens;

class EventValidationTest : public ::testing::Test {
protected:
    EventValidationTest() {
        rt.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
        rt.SetService<platform::CryptoRandom>(std::make_shared<platform::SeededCryptoRandom>(3));
        rt.SetService<platform::Analytics>(analytics);
        rt.SetService<platform::Attribution>(attribution);
        analytics->Initialize();
        platform::AttributionConfig config;
        config.appToken = "a1b2c3d4e5f6";
        attribution->Start(config);
        // Fetched last, when the services are registered, analytics is initialized and attribution
        // is started.
        manager = OrvelSDKEventsManager::Instance();
    }

    // A running total since the runtime was created, so errors from the fixture's own setup count
    // too.
    uint64_t Errors() { return rt.log().TotalCount(LogSeverity::Error); }
    uint64_t Warnings() { return rt.log().TotalCount(LogSeverity::Warning); }

    engine::Runtime rt;
    std::shared_ptr<platform::MemoryEventLog> events = std::make_shared<platform::MemoryEventLog>();
    std::shared_ptr<platform::StandInAnalytics> analytics =
        std::make_shared<platform::StandInAnalytics>(rt, events);
    std::shared_ptr<platform::StandInAttribution> attribution =
        std::make_shared<platform::StandInAttribution>(rt, events);
    OrvelSDKEventsManager* manager = nullptr;
};

TEST_F(EventValidationTest, EveryEventOperationIsAcceptedByTheServices) {
    // Makes sure the setup logged no error, so that a failure further down belongs to the events
    // sent here.
    ASSERT_EQ(Errors(), 0u);
    // Three ad types times four actions give 12 calls, including pairs that may look odd, such as
    // a reward for a banner.
    for (AdType type : {AdType::Interstitial, AdType::RewardedVideo, AdType::Banner})
        for (AdAction action :
             {AdAction::Show, AdAction::Clicked, AdAction::FailedShow, AdAction::RewardReceived})
            manager->SendAdEvents(action, type, "ironsource", "juggle_rw", 0);
    manager->SendLevelStartEvents("1");
    manager->SendLevelCompleteEvents("1");
    // The token is looked up through the level's milestone row and the result is dereferenced
    // directly, so each milestone level needs an entry in the token table.
    for (int level : Tokens::MilestoneLevels())
        manager->SendLevelCompleteLtvEvent(std::to_string(level), *Tokens::Find(Tokens::MilestoneRow(level)),
                                           1234.5f, 3, 7, 0.0123456789);
    manager->SendAdImpressionsIntervalEvent(Tokens::AD_IMPRESSIONS_INTERVAL_10(), 10, 0.0625);
    manager->SendLevelCompleteThemeEvent("city_night", Tokens::TUTORIAL_COMPLETED());
    manager->SendFirstActivationEvent(Tokens::AD_WATCHED());
    manager->SendLevelFailEvents("2");
    manager->SendDataEvents(Tokens::AD_WATCHED(), "shop_open",
                            OrvelSDKEventsManager::PartnerParameters{{"skin", "gold"}});
    manager->SendGameAnalyticsLevelStartEvent("3");
    manager->SendGameAnalyticsLevelFailEvent("3");
    manager->SendGameAnalyticsLevelCompleteEvent("3");
    manager->SendGameAnalyticsLevelLtvEvent(ProgressionStatus::Complete, "3", 1234.5f, 3, 7, 0.0123456789);
    rt.CreateObject("Collector")
        .AddComponent<AdjustLtvCollector>()
        .AdjustTrackRevenue(0.01, "unityads", "rw", "Shop");

    EXPECT_EQ(Errors(), 0u);
    EXPECT_EQ(Warnings(), 0u);
    // Looks for the word together with its quotes, so it matches a quoted value in the line and
    // not the bare word inside some other text.
    for (const std::string& line : events->Lines())
        EXPECT_EQ(line.find("\"rejected\""), std::string::npos) << line;
    // Without a lower bound the loop above would also pass on an empty log, for instance if the
    // services had recorded nothing.
    EXPECT_GT(events->Lines().size(), 150u);
}

TEST_F(EventValidationTest, MalformedTokenAndDesignEventIdAreRejected) {
    // Here only the token is wrong.
    manager->SendLevelCompleteLtvEvent("100", "LEVEL1", 1, 0, 0, 0);
    EXPECT_TRUE(rt.log().Contains(LogSeverity::Error, "[Adjust] Malformed Event Token: "));

    // The token is valid this time and the "@" in the event id is what gets refused. The final
    // count of 2 shows that each bad call logs exactly one error.
    manager->SendDataEvents(Tokens::AD_WATCHED(), "shop@open");
    EXPECT_TRUE(rt.log().Contains(LogSeverity::Error, "[GameAnalytics] Design event id"));
    EXPECT_EQ(Errors(), 2u);
}

}  // namespace
