#include "platform/standin/StandInAttribution.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "engine/RuntimeApi.h"

namespace {

using engine::LogSeverity;
using engine::json::Value;
using platform::AttributionAdRevenue;
using platform::AttributionConfig;
using platform::AttributionEvent;
using platform::AttributionLogLevel;
using platform::MemoryEventLog;
using platform::StandInAttribution;

class StandInAttributionTest : public ::testing::Test {
protected:
    engine::Runtime runtime;
    std::shared_ptr<MemoryEventLog> events = std::make_shared<MemoryEventLog>();

    // A configuration that Start accepts. The environment is left at its default, which the start
    // record shows as "sandbox".
    static AttributionConfig Config() {
        AttributionConfig config;
        config.appToken = "abcdef123456";
        config.costDataInAttribution = true;
        return config;
    }
    // An empty deduplicationId means the event has none, so it can be sent repeatedly without
    // being taken for a duplicate.
    static AttributionEvent Event(std::string token, std::string deduplicationId = {}) {
        AttributionEvent event(std::move(token));
        event.callbackId = "cb-1";
        event.deduplicationId = std::move(deduplicationId);
        return event;
    }
    // Revenue that passes without an error or a warning; tests change one field at a time to
    // provoke a single reaction. The impression count is left unset.
    static AttributionAdRevenue Revenue() {
        AttributionAdRevenue revenue;
        revenue.source = "ironsource_sdk";
        revenue.amount = 0.0125;
        revenue.currency = "USD";
        revenue.network = "unityads";
        revenue.adUnit = "rewarded_video";
        revenue.placement = "Shop";
        return revenue;
    }
    // The index counts from the oldest line. One past the end makes at() throw, which fails the
    // test instead of reading stray memory.
    Value Line(size_t i) const {
        std::string error;
        auto value = engine::json::Parse(events->Lines().at(i), &error);
        EXPECT_TRUE(value) << error;
        return value ? *value : Value();
    }
    Value Last() const { return Line(events->Lines().size() - 1); }
    static std::string Text(const Value& record, const char* key) {
        const Value* field = record.Find(key);
        return field && field->IsString() ? field->AsString() : "<absent>";
    }
    // False stands for a missing field, a field of another type and a written false alike, so a
    // check for false does not prove that the field was written.
    static bool Flag(const Value& record, const char* key) {
        const Value* field = record.Find(key);
        return field && field->IsBool() && field->AsBool();
    }
};

TEST_F(StandInAttributionTest, RecordsEventsAndAdRevenueWithEveryField) {
    StandInAttribution attribution(runtime, events);
    attribution.Start(Config());
    Value start = Last();
    EXPECT_EQ(Text(start, "service"), "attribution");
    EXPECT_EQ(Text(start, "kind"), "start");
    EXPECT_EQ(Text(start, "appToken"), "abcdef123456");
    EXPECT_EQ(Text(start, "environment"), "sandbox");
    EXPECT_TRUE(Flag(start, "costDataInAttribution"));
    runtime.Advance(1, 0.25f);

    AttributionEvent event = Event("abc123", "level_started_1_guid");
    event.AddPartnerParameter("name", "level_started");
    event.AddPartnerParameter("level_name", "3");
    attribution.TrackEvent(event);
    Value tracked = Last();
    EXPECT_EQ(Text(tracked, "kind"), "event");
    EXPECT_EQ(Text(tracked, "token"), "abc123");
    EXPECT_EQ(Text(tracked, "callbackId"), "cb-1");
    EXPECT_EQ(Text(tracked, "deduplicationId"), "level_started_1_guid");
    const auto& parameters = tracked.Find("partnerParameters")->AsMembers();
    // Asserted, not just expected, because the lines below index into the list and must not run if
    // it is shorter.
    ASSERT_EQ(parameters.size(), 2u);
    EXPECT_EQ(parameters[0].first, "name");  // in the order added
    EXPECT_EQ(parameters[1].second.AsString(), "3");
    EXPECT_DOUBLE_EQ(tracked.Find("gameTime")->AsNumber(), runtime.time.time);
    EXPECT_EQ(tracked.Find("rejected"), nullptr);

    AttributionAdRevenue revenue = Revenue();
    // Set only here, to show that an optional count reaches the record when it is given.
    revenue.impressionsCount = 1;
    attribution.TrackAdRevenue(revenue);
    Value ad = Last();
    EXPECT_EQ(Text(ad, "kind"), "adRevenue");
    EXPECT_EQ(Text(ad, "source"), "ironsource_sdk");
    EXPECT_DOUBLE_EQ(ad.Find("amount")->AsNumber(), 0.0125);
    EXPECT_EQ(Text(ad, "currency"), "USD");
    EXPECT_EQ(ad.Find("impressionsCount")->AsExactInteger(), 1);
    EXPECT_EQ(Text(ad, "network"), "unityads");
    EXPECT_EQ(Text(ad, "adUnit"), "rewarded_video");
    EXPECT_EQ(Text(ad, "placement"), "Shop");
    EXPECT_EQ(runtime.log().TotalCount(LogSeverity::Error), 0u);
    EXPECT_EQ(runtime.log().TotalCount(LogSeverity::Warning), 0u);
}

TEST_F(StandInAttributionTest, RejectsWhatTheServiceWouldRefuse) {
    StandInAttribution attribution(runtime, events);
    attribution.Start(Config());
    // The same characters in lower case are accepted in the test above, so it is the case of the
    // letters that is refused.
    attribution.TrackEvent(Event("ABC123"));
    EXPECT_EQ(Text(Last(), "rejected"), "Malformed Event Token");
    EXPECT_TRUE(runtime.log().Contains(LogSeverity::Error,
                                       "[Adjust] Malformed Event Token: {\"service\":\"attribution\",\"kind\":\"event\","
                                       "\"token\":\"ABC123\""));
    AttributionAdRevenue revenue = Revenue();
    revenue.currency = "usd";
    attribution.TrackAdRevenue(revenue);
    EXPECT_EQ(Text(Last(), "rejected"), "Malformed Currency");
    EXPECT_TRUE(runtime.log().Contains(LogSeverity::Error, "[Adjust] Malformed Currency: "));

    revenue = Revenue();
    // An unknown source is the mild case: the revenue still goes out and only a warning is logged,
    // unlike the malformed currency above.
    revenue.source = "my_mediation";
    attribution.TrackAdRevenue(revenue);
    EXPECT_EQ(Last().Find("rejected"), nullptr);  // sent, with a warning
    EXPECT_TRUE(runtime.log().Contains(LogSeverity::Warning, "[Adjust] Unknown ad revenue source: "));
}

TEST_F(StandInAttributionTest, StartsOnceWithAWellFormedAppToken) {
    StandInAttribution attribution(runtime, events);
    AttributionConfig bad = Config();
    bad.appToken = "short";
    attribution.Start(bad);
    EXPECT_EQ(Text(Last(), "rejected"), "Malformed App Token");
    EXPECT_FALSE(attribution.IsStarted());

    // A refused start leaves the client unstarted, so a second attempt with a good token still
    // works. Only after a successful start is a further one an error.
    attribution.Start(Config());
    EXPECT_TRUE(attribution.IsStarted());
    attribution.Start(Config());
    EXPECT_EQ(Text(Last(), "rejected"), "Adjust already started");
    EXPECT_TRUE(runtime.log().Contains(LogSeverity::Error, "[Adjust] Adjust already started: "));
}

TEST_F(StandInAttributionTest, EventsBeforeStartAreQueuedAndSentAtStartInOrder) {
    StandInAttribution attribution(runtime, events);
    attribution.TrackEvent(Event("aaaaaa"));
    attribution.TrackAdRevenue(Revenue());
    attribution.TrackEvent(Event("BAD"));  // refused at once, never queued
    ASSERT_EQ(events->Lines().size(), 3u);
    EXPECT_TRUE(Flag(Line(0), "queued"));
    EXPECT_TRUE(Flag(Line(1), "queued"));
    EXPECT_EQ(Text(Line(2), "rejected"), "Malformed Event Token");
    EXPECT_EQ(attribution.QueuedCount(), 2u);

    // Moves the clock between queueing and sending, so the gameTime check below can tell the two
    // moments apart.
    runtime.Advance(2, 0.5f);
    attribution.Start(Config());
    // Three lines from before the start, then the start record, then one line for each of the two
    // queued items: 3 + 1 + 2 = 6. The refused event is not sent again.
    ASSERT_EQ(events->Lines().size(), 6u);
    EXPECT_EQ(Text(Line(3), "kind"), "start");
    EXPECT_EQ(Text(Line(4), "token"), "aaaaaa");
    EXPECT_EQ(Text(Line(5), "kind"), "adRevenue");
    for (size_t i : {4u, 5u}) {
        EXPECT_FALSE(Flag(Line(i), "queued"));
        EXPECT_EQ(Line(i).Find("rejected"), nullptr);
        EXPECT_DOUBLE_EQ(Line(i).Find("gameTime")->AsNumber(), runtime.time.time);  // sent now
    }
    EXPECT_EQ(attribution.QueuedCount(), 0u);
}

// Ten distinct ids are remembered; the eleventh pushes the oldest out.
TEST_F(StandInAttributionTest, DropsARepeatOfTheLastTenDeduplicationIds) {
    StandInAttribution attribution(runtime, events);
    attribution.Start(Config());
    for (int i = 0; i < 10; i++) attribution.TrackEvent(Event("abc123", "id" + std::to_string(i)));
    // id0 is the oldest of the ten remembered ids, so this repeat tests the far edge of the
    // window.
    attribution.TrackEvent(Event("abc123", "id0"));
    EXPECT_EQ(Text(Last(), "rejected"), "Skipping duplicate deduplication id");
    // A duplicate is logged as information, not as an error, although its record carries a
    // "rejected" reason like a malformed event.
    EXPECT_TRUE(runtime.log().Contains(LogSeverity::Info, "[Adjust] Skipping duplicate deduplication id: "));
    EXPECT_EQ(runtime.log().TotalCount(LogSeverity::Error), 0u);

    attribution.TrackEvent(Event("abc123", "id10"));  // forgets id0
    // Accepted, which shows that the skipped repeat did not renew id0. Had it moved id0 to the
    // newest place, id10 would have pushed out id1 and id0 would still be refused here.
    attribution.TrackEvent(Event("abc123", "id0"));
    EXPECT_EQ(Last().Find("rejected"), nullptr);
    attribution.TrackEvent(Event("abc123"));
    attribution.TrackEvent(Event("abc123"));  // no id: never deduplicated
    EXPECT_EQ(Last().Find("rejected"), nullptr);
}

TEST_F(StandInAttributionTest, DeduplicationWindowIsConfigurableAndAppliesToQueuedEvents) {
    StandInAttribution attribution(runtime, events, 2);
    // Nothing is started yet, so the five events wait and their ids are compared when Start sends
    // them. With a window of 2, the first a is sent, the second is a duplicate, b joins a, c
    // pushes a out, and the last a is new again.
    for (const char* id : {"a", "a", "b", "c", "a"}) attribution.TrackEvent(Event("abc123", id));
    attribution.Start(Config());
    std::vector<std::string> rejected;
    // The last five lines are the events as Start sent them; the queued records and the start
    // record come before and are not read.
    for (size_t i = events->Lines().size() - 5; i < events->Lines().size(); i++)
        rejected.push_back(Text(Line(i), "rejected"));
    const std::string dup = "Skipping duplicate deduplication id";
    EXPECT_EQ(rejected, (std::vector<std::string>{"<absent>", dup, "<absent>", "<absent>", "<absent>"}));
}

TEST_F(StandInAttributionTest, PartnerParametersAsTheClientStoresThem) {
    StandInAttribution attribution(runtime, events);
    attribution.Start(Config());
    AttributionEvent event = Event("abc123");
    // Of four parameters one survives: the empty key and the empty value are dropped, giving the
    // two messages counted below, and the second "name" replaces the first.
    event.AddPartnerParameter("name", "first");
    event.AddPartnerParameter("", "orphan");
    event.AddPartnerParameter("level_name", "");
    event.AddPartnerParameter("name", "second");
    attribution.TrackEvent(event);
    const Value tracked = Last();
    const auto& parameters = tracked.Find("partnerParameters")->AsMembers();
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0].second.AsString(), "second");  // the later value wins
    EXPECT_EQ(runtime.log().Count("[Adjust] Partner parameter with an empty key or value dropped"), 2);
    EXPECT_TRUE(runtime.log().Contains(LogSeverity::Warning, "[Adjust] Partner parameter \"name\" overwritten"));
}

TEST_F(StandInAttributionTest, LogLevelSuppressKeepsTheLogQuietButRecordsEverything) {
    StandInAttribution attribution(runtime, events);
    AttributionConfig config = Config();
    config.logLevel = AttributionLogLevel::Suppress;
    attribution.Start(config);
    attribution.TrackEvent(Event("BAD"));
    // Counts messages carrying the client's prefix, so other output of the runtime does not
    // disturb the check. The refusal must still show up in the event log.
    EXPECT_EQ(runtime.log().Count("[Adjust]"), 0);
    EXPECT_EQ(Text(Last(), "rejected"), "Malformed Event Token");
}

}  // namespace
