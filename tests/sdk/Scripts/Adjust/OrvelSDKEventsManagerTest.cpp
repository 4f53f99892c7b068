/*
 * Checks where SDK events go: which calls reach analytics, which reach attribution, and with what
 * token, parameters and log lines. The fixture registers two recording services and a seeded
 * random source, then takes the manager from its static Instance; the tests send events through it
 * and read back what the services recorded. The last two tests leave the manager out and work on
 * the token table itself, comparing it with its JSON asset and trying overrides. The tokens
 * expected in the event tests come from that same table.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/RuntimeApi.h"
#include "platform/CryptoRandom.h"
#include "platform/scripted/ScriptedAnalytics.h"
#include "platform/scripted/ScriptedAttribution.h"
#include "sdk/Scripts/Adjust/OrvelAdjustEventTokens.h"
#include "sdk/Scripts/Adjust/OrvelSDKEventsManager.h"

namespace {

using engine::LogSeverity;
using platform::AdAction;
using platform::AdType;
using platform::ProgressionStatus;
using Tokens = OrvelAdjustEventTokens;
using Parameters = std::vector<std::pair<std::string, std::string>>;

class OrvelSDKEventsManagerTest : public ::testing::Test {
protected:
    OrvelSDKEventsManagerTest() {
        rt.SetService<platform::Analytics>(analytics);
        rt.SetService<platform::Attribution>(attribution);
        rt.SetService<platform::CryptoRandom>(std::make_shared<platform::SeededCryptoRandom>(7));
        // Nothing has placed a manager in the runtime, so this first call to Instance creates it.
        // The services are registered before that.
        manager = OrvelSDKEventsManager::Instance();
    }

    // Returns the latest attribution event and marks the test as failed unless it is also the only
    // one, so earlier events in a test must not have reached attribution.
    const platform::AttributionEvent& OnlyEvent() const {
        EXPECT_EQ(attribution->events.size(), 1u);
        return attribution->events.back();
    }

    engine::Runtime rt;
    std::shared_ptr<platform::ScriptedAnalytics> analytics = std::make_shared<platform::ScriptedAnalytics>();
    std::shared_ptr<platform::ScriptedAttribution> attribution =
        std::make_shared<platform::ScriptedAttribution>();
    OrvelSDKEventsManager* manager = nullptr;
};

TEST_F(OrvelSDKEventsManagerTest, InstanceIsOneEventsManagerObjectThatSurvivesSceneLoads) {
    rt.RegisterScene(0, "Loading", [](engine::Runtime&) {});
    EXPECT_EQ(manager->gameObject().name, "EventsManager");
    EXPECT_EQ(OrvelSDKEventsManager::Instance(), manager);

    // The first manager wins: one that is added later destroys its own object at once, and the
    // scene load that follows leaves the first in place.
    auto& second = rt.CreateObject("EventsManager (scene)").AddComponent<OrvelSDKEventsManager>();
    EXPECT_TRUE(second.gameObject().IsDestroyed());
    rt.LoadSceneNow(0);
    EXPECT_EQ(OrvelSDKEventsManager::Instance(), manager);
    EXPECT_TRUE(rt.Find("EventsManager"));
}

TEST_F(OrvelSDKEventsManagerTest, BothSwitchesOffProduceNoEventAndNoLogLine) {
    manager->sendGameAnalyticsEvents = false;
    manager->sendAdjustEvents = false;
    // Emptied after setup, so that only lines written by the calls below can count.
    rt.log().Clear();

    manager->SendAdEvents(AdAction::Clicked, AdType::RewardedVideo, "ironsource", "juggle_rw", 30);
    manager->SendLevelStartEvents("3");
    manager->SendLevelCompleteEvents("3");
    manager->SendLevelCompleteLtvEvent("3", Tokens::LEVEL_COMPLETED(), 60, 1, 2, 0.5);
    manager->SendAdImpressionsIntervalEvent(Tokens::AD_IMPRESSIONS_INTERVAL_10(), 10, 0.5);
    manager->SendLevelCompleteThemeEvent("city", "abc123");
    manager->SendFirstActivationEvent("abc123");
    manager->SendLevelFailEvents("3");
    // With attribution switched on, an empty token would log a warning; with both switches off
    // even that must stay away.
    manager->SendDataEvents("", "shop_open");

    EXPECT_TRUE(analytics->calls.empty());
    EXPECT_TRUE(attribution->events.empty());
    EXPECT_TRUE(rt.log().Lines().empty());
}

TEST_F(OrvelSDKEventsManagerTest, ShowReachesAnalyticsOnlyAfterItsLogLine) {
    rt.log().Clear();
    // The last argument is the duration in milliseconds, which is logged and passed on unchanged.
    manager->SendAdEvents(AdAction::Show, AdType::Interstitial, "ironsource", "level_end", 1500);

    ASSERT_EQ(rt.log().Lines().size(), 1u);
    EXPECT_EQ(rt.log().Lines()[0].severity, LogSeverity::Info);
    EXPECT_EQ(rt.log().Lines()[0].text,
              "OrvelSDK Sending GameAnalytics ad event: Show Interstitial ironsource level_end 1500");
    ASSERT_EQ(analytics->adEvents.size(), 1u);
    const auto& ad = analytics->adEvents[0];
    EXPECT_EQ(ad.action, AdAction::Show);
    EXPECT_EQ(ad.type, AdType::Interstitial);
    EXPECT_EQ(ad.adSdkName, "ironsource");
    EXPECT_EQ(ad.placement, "level_end");
    EXPECT_EQ(ad.durationMs, 1500);
    // Showing an ad is of interest to analytics alone; attribution takes only certain clicks and
    // rewards.
    EXPECT_TRUE(attribution->events.empty());
}

TEST_F(OrvelSDKEventsManagerTest, OnlyClicksAndRewardsOfTheirAdTypesReachAttribution) {
    struct Case {
        AdAction action;
        AdType type;
        std::optional<std::string> token;
    };
    // The action and the ad type choose the token together. Clicks on interstitials and on
    // rewarded videos have different tokens, and a reward counts only for a rewarded video. The
    // other pairs have no token, so attribution gets nothing for them.
    const Case cases[] = {
        {AdAction::Clicked, AdType::Interstitial, Tokens::INTERSTITIAL_CLICKED()},
        {AdAction::Clicked, AdType::RewardedVideo, Tokens::REWARDED_CLICKED()},
        {AdAction::RewardReceived, AdType::RewardedVideo, Tokens::REWARDED_WATCHED()},
        {AdAction::RewardReceived, AdType::Interstitial, std::nullopt},
        {AdAction::Clicked, AdType::Banner, std::nullopt},
        {AdAction::Show, AdType::RewardedVideo, std::nullopt},
        {AdAction::FailedShow, AdType::Interstitial, std::nullopt},
    };
    for (const Case& c : cases) {
        attribution->events.clear();
        manager->SendAdEvents(c.action, c.type, "ironsource", "juggle_rw", 30);
        SCOPED_TRACE(std::string(platform::AdActionName(c.action)) + " " + platform::AdTypeName(c.type));
        ASSERT_EQ(attribution->events.size(), c.token ? 1u : 0u);
        if (c.token) {
            EXPECT_EQ(attribution->events[0].token, *c.token);
        }
    }
    // Attribution was cleared for each row but analytics was not, so this total shows that all
    // seven rows reached analytics, including the four without a token.
    EXPECT_EQ(analytics->adEvents.size(), std::size(cases));
}

TEST_F(OrvelSDKEventsManagerTest, RewardedClickIsNamedByTheProviderAndNotDeduplicated) {
    manager->SendAdEvents(AdAction::Clicked, AdType::RewardedVideo, "ironsource", "juggle_rw", 30);

    const auto& event = OnlyEvent();
    EXPECT_TRUE(event.deduplicationId.empty());
    // The callback id has the form of a random (version 4) UUID: a fixed 4 opens the third group,
    // and 8, 9, a or b opens the fourth.
    EXPECT_TRUE(std::regex_match(
        event.callbackId, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    // The name holds the provider here, whereas the level events carry their own event name.
    // Numbers are sent as text, and the comparison also fixes the order of the pairs.
    EXPECT_EQ(event.partnerParameters, (Parameters{{"name", "ironsource"},
                                                   {"ad_provider", "ironsource"},
                                                   {"ad_reason", "juggle_rw"},
                                                   {"duration", "30"}}));
}

TEST_F(OrvelSDKEventsManagerTest, TwoLevelStartsInOneSecondHaveDifferentDeduplicationIds) {
    manager->SendLevelStartEvents("4");
    manager->SendLevelStartEvents("4");

    ASSERT_EQ(attribution->events.size(), 2u);
    const auto& first = attribution->events[0];
    const auto& second = attribution->events[1];
    // The id is made of the event name, a number and the callback id. When two starts share the
    // number, the callback id still keeps them apart; without it the second start could pass for a
    // repeat of the first.
    EXPECT_NE(first.deduplicationId, second.deduplicationId);
    for (const auto& event : attribution->events) {
        EXPECT_EQ(event.token, Tokens::LEVEL_STARTED());
        // The callback id can go into the pattern unescaped, since hex digits and hyphens have no
        // special meaning outside brackets.
        EXPECT_TRUE(
            std::regex_match(event.deduplicationId, std::regex("level_started_[0-9]+_" + event.callbackId)))
            << event.deduplicationId;
        EXPECT_EQ(event.partnerParameters, (Parameters{{"name", "level_started"}, {"level_name", "4"}}));
    }
    // Analytics is switched on here too, yet a level start is sent to attribution alone.
    EXPECT_TRUE(analytics->calls.empty());
}

TEST_F(OrvelSDKEventsManagerTest, ImpressionsIntervalGoesToBothServices) {
    // The interval becomes part of both names: 10 ends the analytics id
    // Ad_Impressions:Intervals:10 and the attribution name ad_impressions_interval_10. The revenue
    // is a float for analytics and text for attribution; 0.125 is exact in binary, so both can be
    // compared exactly.
    manager->SendAdImpressionsIntervalEvent(Tokens::AD_IMPRESSIONS_INTERVAL_10(), 10, 0.125);

    ASSERT_EQ(analytics->designEvents.size(), 1u);
    EXPECT_EQ(analytics->designEvents[0].eventId, "Ad_Impressions:Intervals:10");
    EXPECT_EQ(analytics->designEvents[0].value, 0.125f);
    EXPECT_TRUE(analytics->designEvents[0].customFields.empty());
    const auto& event = OnlyEvent();
    EXPECT_EQ(event.token, Tokens::AD_IMPRESSIONS_INTERVAL_10());
    EXPECT_EQ(event.partnerParameters,
              (Parameters{{"name", "ad_impressions_interval_10"}, {"revenue", "0.125"}}));
    // Unlike a rewarded click, an interval event carries a deduplication id.
    EXPECT_FALSE(event.deduplicationId.empty());
}

TEST_F(OrvelSDKEventsManagerTest, LevelCompletedLtvLogsAndCarriesTheLifetimeValues) {
    rt.log().Clear();
    // The arguments give the rewarded count, 3, before the interstitial count, 12, but the
    // parameters list the interstitial count first. The two are both plain numbers, so a swap
    // would show only in the values.
    manager->SendLevelCompleteLtvEvent("100", Tokens::LEVEL_COMPLETED(), 725.5f, 3, 12, 0.42);

    // The tag names OrvelAdjustEvents and not the manager. The logger takes it from the source
    // file of the call, so the line is written by the code to which the manager hands the event.
    EXPECT_TRUE(rt.log().Contains(
        LogSeverity::Info,
        "[OrvelSDK:OrvelAdjustEvents] LevelCompletedLtv: Sending level completed LTV event: "
        "levelName:100 | completionTime:725.5 | rewardedCount:3 | interstitialCount:12 | "
        "revenue:0.42"));
    EXPECT_EQ(OnlyEvent().partnerParameters, (Parameters{{"name", "level_completed"},
                                                         {"level_name", "100"},
                                                         {"interstitial_count", "12"},
                                                         {"rewarded_count", "3"},
                                                         {"completion_time", "725.5"},
                                                         {"total_revenue", "0.42"}}));
    EXPECT_TRUE(analytics->calls.empty());
}

TEST_F(OrvelSDKEventsManagerTest, DataEventWithoutTokenWarnsAndStillReachesAnalytics) {
    // The token matters to attribution alone. Without one that half is skipped with a warning,
    // while analytics still gets the event with its extra fields.
    manager->SendDataEvents("", "shop_open", OrvelSDKEventsManager::PartnerParameters{{"skin", "gold"}});

    EXPECT_TRUE(rt.log().Contains(LogSeverity::Warning, "Token is empty. Cannot send data event."));
    EXPECT_TRUE(attribution->events.empty());
    ASSERT_EQ(analytics->designEvents.size(), 1u);
    EXPECT_EQ(analytics->designEvents[0].eventId, "shop_open");
    EXPECT_EQ(analytics->designEvents[0].customFields, (platform::Analytics::Fields{{"skin", "gold"}}));

    // With a token the same call reaches attribution as well, where the event name comes first and
    // the extra parameters follow. The call before left no attribution event, so OnlyEvent can be
    // used here.
    manager->SendDataEvents("abc123", "shop_open",
                            OrvelSDKEventsManager::PartnerParameters{{"skin", "gold"}});
    EXPECT_EQ(OnlyEvent().partnerParameters, (Parameters{{"name", "shop_open"}, {"skin", "gold"}}));
}

TEST_F(OrvelSDKEventsManagerTest, LtvProgressionEventsComeInTheirOrder) {
    // One call becomes four progression events, told apart by their second part, with the value as
    // text in the third. The arguments name the rewarded count, 2, before the interstitial count,
    // 4, yet the interstitial event is sent first.
    manager->SendGameAnalyticsLevelLtvEvent(ProgressionStatus::Complete, "5", 90.5f, 2, 4, 0.03);

    std::vector<std::vector<std::string>> levels;
    for (const auto& e : analytics->progressionEvents) {
        EXPECT_EQ(e.status, ProgressionStatus::Complete);
        levels.push_back({e.progression01, e.progression02, e.progression03});
    }
    EXPECT_EQ(levels, (std::vector<std::vector<std::string>>{{"5", "ads_interstitial", "4"},
                                                             {"5", "ads_rewarded", "2"},
                                                             {"5", "completion_time", "90.5"},
                                                             {"5", "revenue", "0.03"}}));
}

TEST(OrvelAdjustEventTokensTest, ShippedAssetHoldsTheCompiledInTokensEachWellFormedAndDistinct) {
    engine::Runtime rt;
    // The rows are taken by value before Configure runs, so loading the asset can't change what it
    // is compared with.
    const auto compiledIn = Tokens::Rows();
    // The folder is joined to the path as a string literal at compile time, so the build must
    // define TAMBER_SOURCE_DIR as one.
    std::ifstream file(TAMBER_SOURCE_DIR "/assets/sdk/adjust_tokens.json");
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    ASSERT_TRUE(Tokens::Configure(text.str(), &error)) << error;

    EXPECT_EQ(Tokens::Rows(), compiledIn);
    // Eight single events come first and the 127 milestone levels after them, which makes index 8
    // the first level row.
    ASSERT_EQ(compiledIn.size(), 8u + 127u);
    std::set<std::string> distinct;
    for (const auto& [row, token] : compiledIn) {
        EXPECT_TRUE(std::regex_match(token, std::regex("[a-z0-9]{6}"))) << row;
        distinct.insert(token);
    }
    // A set drops repeats, so equal sizes mean that no two rows share a token. With a shared one,
    // attribution could not tell the two events apart.
    EXPECT_EQ(distinct.size(), compiledIn.size());
    EXPECT_EQ(compiledIn[8].first, "LEVEL_COMPLETED_001");
    EXPECT_EQ(compiledIn.back().first, "LEVEL_COMPLETED_500");
}

TEST(OrvelAdjustEventTokensTest, AnOverrideReplacesItsRowsOrIsRejectedWhole) {
    engine::Runtime rt;
    const std::string taken = Tokens::REWARDED_CLICKED();
    // The texts break one rule each: an unknown row next to a good one, capital letters, five
    // characters where six are needed, a token that another row already uses, and an array in
    // place of an object.
    const std::string rejected[] = {
        R"({"LEVEL_STARTED": "zzz999", "LEVEL_COMPLETED_101": "yyy888"})",  // no such row
        R"({"LEVEL_STARTED": "ZZZ999"})",
        R"({"LEVEL_STARTED": "zzz99"})",
        R"({"LEVEL_STARTED": ")" + taken + R"("})",
        R"(["zzz999"])",
    };
    const std::string before = Tokens::LEVEL_STARTED();
    for (const std::string& text : rejected) {
        // A new string for each text, so a message left by an earlier one can't satisfy the check
        // below.
        std::string error;
        EXPECT_FALSE(Tokens::Configure(text, &error)) << text;
        EXPECT_FALSE(error.empty());
        // The first text also holds a valid LEVEL_STARTED, so the unchanged token shows that one
        // bad row keeps the good ones from taking effect.
        EXPECT_EQ(Tokens::LEVEL_STARTED(), before);
    }
    // An override may name just the rows it changes, and the error pointer can be left out. Both
    // kinds of row can be replaced, the single events and the levels.
    ASSERT_TRUE(Tokens::Configure(R"({"LEVEL_STARTED": "zzz999", "LEVEL_COMPLETED_007": "yyy888"})"));
    EXPECT_EQ(Tokens::LEVEL_STARTED(), "zzz999");
    EXPECT_EQ(*Tokens::Find("LEVEL_COMPLETED_007"), "yyy888");
}

}  // namespace
