#include "platform/standin/StandInAnalytics.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/Json.h"
#include "engine/RuntimeApi.h"

namespace {

using engine::LogSeverity;
using engine::json::Value;
using platform::AdAction;
using platform::AdType;
using platform::MemoryEventLog;
using platform::ProgressionStatus;
using platform::StandInAnalytics;

constexpr float kFrame = 1.0f / 60.0f;

// GoogleTest builds a new fixture for each test, so exact totals such as 3u can be checked without
// counting what another test logged.
class StandInAnalyticsTest : public ::testing::Test {
protected:
    engine::Runtime runtime;
    // The fixture keeps its own reference, so the lines stay readable after a client has been
    // destroyed.
    std::shared_ptr<MemoryEventLog> events = std::make_shared<MemoryEventLog>();

    // Fields not set here keep their defaults, which must include valid keys, because the tests
    // expect Initialize to succeed with this profile.
    StandInAnalytics::Profile Profile(double delay = 0) {
        StandInAnalytics::Profile profile;
        profile.remoteConfigsDelaySeconds = delay;
        profile.remoteConfigs = {{"int_interval", "70"}, {"use_auto_int", "true"}};
        return profile;
    }
    // The last recorded event, read back from its JSON line.
    Value Last() const {
        std::string error;
        // At least one line must have been recorded, since back() on an empty list is undefined. A
        // line that does not parse fails the test but does not stop it, and a default Value is
        // returned.
        auto value = engine::json::Parse(events->Lines().back(), &error);
        EXPECT_TRUE(value) << error;
        return value ? *value : Value();
    }
    // A missing field and one that is not a string both give "<absent>", so a failed comparison
    // prints a readable value and no null pointer is followed.
    static std::string Text(const Value& record, const char* key) {
        const Value* field = record.Find(key);
        return field && field->IsString() ? field->AsString() : "<absent>";
    }
};

TEST_F(StandInAnalyticsTest, RecordsEachEventAsOneJsonLineWithEveryField) {
    StandInAnalytics analytics(runtime, events, Profile());
    analytics.Initialize();
    EXPECT_EQ(Text(Last(), "service"), "analytics");
    EXPECT_EQ(Text(Last(), "kind"), "start");
    // Moves the clock off its starting value, so the gameTime check below cannot pass on a field
    // that was simply left at zero.
    runtime.Advance(2, 0.5f);

    analytics.NewAdEvent(AdAction::Show, AdType::Interstitial, "ironsource", "Startup", 1234);
    Value ad = Last();
    EXPECT_EQ(Text(ad, "kind"), "ad");
    EXPECT_EQ(Text(ad, "action"), "show");
    EXPECT_EQ(Text(ad, "type"), "interstitial");
    EXPECT_EQ(Text(ad, "adSdkName"), "ironsource");
    EXPECT_EQ(Text(ad, "placement"), "Startup");
    EXPECT_EQ(ad.Find("durationMs")->AsExactInteger(), 1234);
    EXPECT_DOUBLE_EQ(ad.Find("gameTime")->AsNumber(), runtime.time.time);
    EXPECT_EQ(ad.Find("rejected"), nullptr);

    analytics.NewProgressionEvent(ProgressionStatus::Complete, "level_3");
    Value progression = Last();
    EXPECT_EQ(Text(progression, "status"), "Complete");
    EXPECT_EQ(Text(progression, "progression01"), "level_3");
    EXPECT_EQ(progression.Find("progression02"), nullptr);  // levels not given are not written

    analytics.NewDesignEvent("Ad_Impressions:Intervals:10", 0.25f, {{"source", "test"}});
    Value design = Last();
    EXPECT_EQ(Text(design, "eventId"), "Ad_Impressions:Intervals:10");
    EXPECT_FLOAT_EQ(design.Find("value")->AsFloat(), 0.25f);
    EXPECT_EQ(Text(*design.Find("customFields"), "source"), "test");
    // An event sent without a value must leave the field out, not write a zero that a reader could
    // take for a real measurement.
    analytics.NewDesignEvent("NoValue");
    EXPECT_EQ(Last().Find("value"), nullptr);

    EXPECT_EQ(runtime.log().TotalCount(LogSeverity::Error), 0u);
    EXPECT_EQ(runtime.log().TotalCount(LogSeverity::Warning), 0u);
}

TEST_F(StandInAnalyticsTest, RejectedEventIsLoggedAsErrorAndRecordedWithItsReason) {
    StandInAnalytics analytics(runtime, events, Profile());
    analytics.Initialize();
    analytics.NewDesignEvent("a:b:c:d:e:f");
    EXPECT_EQ(Text(Last(), "rejected"), "Design event id must have 1 to 5 parts");
    // The log text is the reason, a colon and then the JSON line itself. The expected text stops
    // after eventId, so it fixes the order of the first three fields but not what follows them.
    EXPECT_TRUE(runtime.log().Contains(
        LogSeverity::Error, "[GameAnalytics] Design event id must have 1 to 5 parts: {\"service\":\"analytics\","
                            "\"kind\":\"design\",\"eventId\":\"a:b:c:d:e:f\""));

    analytics.NewAdEvent(AdAction::Loaded, AdType::RewardedVideo, "ironsource", "Shop", 0);
    EXPECT_EQ(Text(Last(), "action"), "loaded");
    EXPECT_EQ(Text(Last(), "rejected"), "Ad action must be clicked, show, failed_show or reward_received");
    analytics.NewProgressionEvent(ProgressionStatus::Start, "");
    EXPECT_EQ(Text(Last(), "rejected"), "progression01 is required");
    // One error for each refused event: the six-part id, the ad action and the empty
    // progression01.
    EXPECT_EQ(runtime.log().TotalCount(LogSeverity::Error), 3u);
}

// The real client drops what it is handed before its start, with a warning.
TEST_F(StandInAnalyticsTest, EventsBeforeStartAreDroppedWithAWarning) {
    StandInAnalytics analytics(runtime, events, Profile());
    analytics.NewDesignEvent("Early");
    EXPECT_EQ(Text(Last(), "rejected"), "SDK is not initialized");
    EXPECT_TRUE(runtime.log().Contains(LogSeverity::Warning, "[GameAnalytics] SDK is not initialized: "));
    EXPECT_EQ(runtime.log().TotalCount(LogSeverity::Error), 0u);
}

TEST_F(StandInAnalyticsTest, StartsOnceWithValidKeys) {
    StandInAnalytics analytics(runtime, events, Profile());
    analytics.Initialize();
    analytics.Initialize();
    EXPECT_EQ(Text(Last(), "rejected"), "SDK already initialized");
    EXPECT_TRUE(runtime.log().Contains(LogSeverity::Error, "[GameAnalytics] SDK already initialized: "));

    auto badKeys = Profile();
    // Five characters where 32 are needed. Both clients write to the same log, so Last() now shows
    // the record of this second client.
    badKeys.gameKey = "short";
    StandInAnalytics misconfigured(runtime, events, badKeys);
    misconfigured.Initialize();
    EXPECT_EQ(Text(Last(), "rejected"), "Game key must be 32 letters or digits");
    EXPECT_FALSE(misconfigured.IsInitialized());
    misconfigured.NewDesignEvent("Anything");
    EXPECT_EQ(Text(Last(), "rejected"), "SDK is not initialized");
    // The profile has no delay, so a client that had started would be ready after one frame. A
    // full second shows that a refused start schedules no remote configs.
    runtime.Advance(1, kFrame);
    EXPECT_FALSE(misconfigured.IsRemoteConfigsReady());
}

TEST_F(StandInAnalyticsTest, DailyEventLimitResetsEachGameDay) {
    StandInAnalytics analytics(runtime, events, Profile());
    analytics.Initialize();
    // The start record does not use up the limit: with it counted, the 500th design event would
    // already be the 501st and be rejected. The progression event after the loop is the first one
    // over, which also shows that the limit is shared between event kinds.
    for (int i = 0; i < 500; i++) analytics.NewDesignEvent("Tick");
    EXPECT_EQ(Last().Find("rejected"), nullptr);
    analytics.NewProgressionEvent(ProgressionStatus::Start, "level_1");
    EXPECT_EQ(Text(Last(), "rejected"), "Daily limit of 500 events reached");

    // Raised above 86400 so that the step below is not cut down to the usual longest frame and the
    // game day really changes.
    runtime.time.maximumDeltaTime = 100000;  // one frame of a whole game day
    runtime.Step(86400);
    analytics.NewProgressionEvent(ProgressionStatus::Start, "level_1");
    EXPECT_EQ(Last().Find("rejected"), nullptr);
}

TEST_F(StandInAnalyticsTest, RemoteConfigsBecomeReadyOnALaterFrameAfterTheDelay) {
    StandInAnalytics analytics(runtime, events, Profile(1.5));
    int updates = 0;
    // Added before Initialize so that the counter sees the one update the client announces.
    analytics.AddRemoteConfigsUpdatedListener([&] { updates++; });
    analytics.Initialize();
    EXPECT_FALSE(analytics.IsRemoteConfigsReady());
    EXPECT_EQ(analytics.GetRemoteConfigsValueAsString("int_interval"), std::nullopt);

    // One second is short of the 1.5 second delay; the second call brings the clock to 2 and past
    // it.
    runtime.Advance(1.0, kFrame);
    EXPECT_FALSE(analytics.IsRemoteConfigsReady());
    EXPECT_EQ(updates, 0);
    runtime.Advance(1.0, kFrame);
    EXPECT_TRUE(analytics.IsRemoteConfigsReady());
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(analytics.GetRemoteConfigsValueAsString("int_interval"), "70");
    EXPECT_EQ(analytics.GetRemoteConfigsValueAsString("missing"), std::nullopt);
    EXPECT_EQ(Text(Last(), "kind"), "remoteConfig");
    EXPECT_EQ(Text(*Last().Find("values"), "use_auto_int"), "true");
}

TEST_F(StandInAnalyticsTest, RemoteConfigsWithoutDelayStillWaitForTheNextFrame) {
    StandInAnalytics analytics(runtime, events, Profile(0));
    analytics.Initialize();
    EXPECT_FALSE(analytics.IsRemoteConfigsReady());
    runtime.Step(kFrame);
    EXPECT_TRUE(analytics.IsRemoteConfigsReady());
}

TEST_F(StandInAnalyticsTest, PendingRemoteConfigsOfADestroyedClientAreDropped) {
    auto analytics = std::make_unique<StandInAnalytics>(runtime, events, Profile(0));
    analytics->Initialize();
    // Destroyed while the configs are still pending. The last line must stay "start", because a
    // delivered answer would have added a "remoteConfig" line after it.
    analytics.reset();
    runtime.Step(kFrame);  // must not touch the destroyed client
    EXPECT_EQ(Text(Last(), "kind"), "start");
}

TEST_F(StandInAnalyticsTest, ReadsTheShippedProfile) {
    std::ifstream in(std::string(TAMBER_SOURCE_DIR) + "/assets/services/analytics.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto profile = StandInAnalytics::ReadProfile(text.str(), &error);
    ASSERT_TRUE(profile) << error;
    EXPECT_GT(profile->remoteConfigsDelaySeconds, 0);
    for (const char* key : {"use_level_int", "use_auto_int", "int_interval", "first_ad_scene", "first_int_scene",
                            "internet_checker", "pre_int_timer"})
        EXPECT_EQ(profile->remoteConfigs.count(key), 1u) << key;

    // Starting a client with the profile proves that the keys in the asset are well formed, which
    // reading it alone does not show.
    StandInAnalytics analytics(runtime, events, *profile);
    analytics.Initialize();
    EXPECT_TRUE(analytics.IsInitialized());
}

TEST_F(StandInAnalyticsTest, RefusesAnUnreadableProfile) {
    // In order: not JSON, a root that is not an object, a number as key, a config value that is
    // not a string, a negative delay and an unknown field.
    const char* const texts[] = {"not json", "[]", "{\"gameKey\": 5}", "{\"remoteConfigs\": {\"a\": 1}}",
                                 "{\"remoteConfigsDelaySeconds\": -1}", "{\"delay\": 1}"};
    for (const char* text : texts) {
        std::string error;
        EXPECT_FALSE(StandInAnalytics::ReadProfile(text, &error)) << text;
        EXPECT_NE(error.find("analytics profile: "), std::string::npos) << text;
    }
}

}  // namespace
