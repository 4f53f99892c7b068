/*
 * Counts ads through AdjustLtvCollector and checks how AdImpressionIntervalsManager turns the
 * totals into one analytics event and one attribution event per ten ads, with the revenue earned
 * in between. The fixture puts both components on one object, over in-memory storage and scripted
 * services that record what they are sent. The manager keeps the totals at its last event as a
 * stored record and compares new totals with it. That record is loaded at start, so a test that
 * needs one must put it into storage before Boot().
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/RuntimeApi.h"
#include "platform/CryptoRandom.h"
#include "platform/MemoryStorage.h"
#include "platform/scripted/ScriptedAnalytics.h"
#include "platform/scripted/ScriptedAttribution.h"
#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"
#include "sdk/Scripts/Adjust/OrvelAdjustEventTokens.h"
#include "sdk/Scripts/Ads/AdImpressionIntervalsManager.h"
#include "store/PlayerPrefsPro.h"

namespace {

using engine::LogSeverity;

// The 10 that ends both keys is the interval, the same number that indexes intervalData.
const std::u16string kImpressionsKey = u"LastIntervalImpressionsPrev_10";
const std::u16string kRevenueKey = u"LastIntervalRevenuePrev_10";

class AdImpressionIntervalsManagerTest : public ::testing::Test {
protected:
    AdImpressionIntervalsManagerTest() {
        rt.SetService<platform::KeyValueStorage>(storage);
        rt.SetService<platform::Analytics>(analytics);
        rt.SetService<platform::Attribution>(attribution);
        rt.SetService<platform::CryptoRandom>(std::make_shared<platform::SeededCryptoRandom>(9));
    }

    /// The SDK object with the collector wired to the interval manager; both wake at once.
    void Build() {
        // Components wait for EndBuild before they wake, so the link between the two is set before
        // either runs.
        rt.BeginBuild();
        engine::GameObject& sdk = rt.CreateObject("SDK");
        intervals = &sdk.AddComponent<AdImpressionIntervalsManager>();
        collector = &sdk.AddComponent<AdjustLtvCollector>();
        collector->adImpressionIntervalsManager = intervals;
        rt.EndBuild();
    }
    // The step matters: the manager loads its record at start, and after Build() alone it has no
    // entry for the interval yet.
    void Boot() {
        Build();
        rt.Step(0.1f);  // both start
    }
    /// One ad counted as the ad controllers count it: its revenue first, then the view.
    void CountAd(int i, double revenue) {
        // The view triggers the interval check, so the revenue must already be in. In the other
        // order the tenth ad's 0.25 would miss its event, which would report 2.25 and not 2.5.
        collector->AddRevenue(revenue);
        // Odd ads are rewarded and even ones interstitial, so the interval has to count both kinds
        // together.
        if (i % 2)
            collector->IncrementRewardedAdViewed();
        else
            collector->IncrementInterstitialAdViewed();
    }
    // Looks at committed values, so a test sees what has really been saved. An absent key gives
    // nullopt, which keeps it apart from a stored empty text.
    std::optional<std::string> Stored(const std::u16string& key) const {
        const platform::StoredValue* value = storage->FindCommitted(key);
        if (!value) return std::nullopt;
        // Narrows each UTF-16 unit to a char, which loses nothing for the plain digits and points
        // expected here.
        return std::string(value->stringValue.begin(), value->stringValue.end());
    }

    engine::Runtime rt;
    // Held here as well as by the runtime, so that tests can prepare these services before Boot()
    // and read them afterwards.
    std::shared_ptr<platform::MemoryStorage> storage = std::make_shared<platform::MemoryStorage>();
    std::shared_ptr<platform::ScriptedAnalytics> analytics = std::make_shared<platform::ScriptedAnalytics>();
    std::shared_ptr<platform::ScriptedAttribution> attribution =
        std::make_shared<platform::ScriptedAttribution>();
    AdImpressionIntervalsManager* intervals = nullptr;
    AdjustLtvCollector* collector = nullptr;
};

// 25 ads complete two intervals, and the last five stay pending without an event.
TEST_F(AdImpressionIntervalsManagerTest, IntervalOfTenFiresAtTheTenthAndTwentiethAdWithItsRevenue) {
    Boot();
    for (int i = 1; i <= 25; i++) {
        CountAd(i, 0.25);
        if (i == 9) {
            EXPECT_TRUE(analytics->designEvents.empty());
        }
        // The record is committed with the tenth ad itself, not at some later save.
        if (i == 10) {
            EXPECT_EQ(Stored(kImpressionsKey), "10");
        }
    }

    // ASSERT stops the test here if an event is missing, since the loop below indexes both lists.
    ASSERT_EQ(analytics->designEvents.size(), 2u);
    ASSERT_EQ(attribution->events.size(), 2u);
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ(analytics->designEvents[k].eventId, "Ad_Impressions:Intervals:10");
        // 10 ads of 0.25 make 2.5. Multiples of 0.25 are exact in binary, so plain equality works.
        EXPECT_EQ(analytics->designEvents[k].value, 2.5f);
        EXPECT_EQ(attribution->events[k].token, OrvelAdjustEventTokens::AD_IMPRESSIONS_INTERVAL_10());
        // The revenue has to be the last partner parameter, written as text without trailing
        // zeros.
        EXPECT_EQ(attribution->events[k].partnerParameters.back(),
                  (std::pair<std::string, std::string>{"revenue", "2.5"}));
    }
    // The record holds running totals and not the amounts of one interval: 20 ads and 20 * 0.25 =
    // 5. It stays at 20 although 25 ads were counted.
    EXPECT_EQ(Stored(kImpressionsKey), "20");
    EXPECT_EQ(Stored(kRevenueKey), "5");
    EXPECT_TRUE(rt.log().Contains(
        LogSeverity::Info,
        "[OrvelSDK:AdImpressionIntervalsManager] SendAdImpressionsIntervalEvent: Sending Ad "
        "Impressions Interval Event: 10, Previous Impressions: 10, Current Impressions: 20, "
        "Impressions Difference: 10"));
    EXPECT_TRUE(rt.log().Contains(
        "[OrvelSDK:AdjustLtvCollector] SendImpressionsEvent: Attempting sending Impressions Event"));
}

// An event needs a difference of exactly 10 between the total and the record. Here the total
// starts at 15 against a record of 0, so the differences run from 16 to 55 and miss 10.
TEST_F(AdImpressionIntervalsManagerTest, ARecordLaggingMoreThanTenBehindNeverFiresAgain) {
    // The store kept its counters while the device keys of the interval were cleared.
    PlayerPrefsPro::SetInt("TotalViewedInterstitialAds", 15);
    // The counter has to be stored before Boot() creates the collector that reads it.
    PlayerPrefsPro::Save();
    Boot();
    for (int i = 1; i <= 40; i++) CountAd(i, 0.25);

    EXPECT_TRUE(analytics->designEvents.empty());
    EXPECT_TRUE(attribution->events.empty());
    // Without an event no record is written, so the difference goes on growing.
    EXPECT_EQ(Stored(kImpressionsKey), std::nullopt);
    EXPECT_TRUE(
        rt.log().Contains("No need to send Ad Impressions Interval Event: 10, Previous Impressions: 0, "
                          "Current Impressions: 55, Impressions Difference: 55"));
}

TEST_F(AdImpressionIntervalsManagerTest, StoredRecordIsLoadedAtStartAndUnreadableTextReadsAsAbsent) {
    struct Case {
        const char16_t* impressions;  // nullptr: key absent
        const char16_t* revenue;
        AdImpressionsInterval record;
    };
    // The two keys are read independently: "12" without a revenue keeps the 12 and takes 0 for the
    // revenue. Text that is no number gives 0 for its field.
    const Case cases[] = {
        {nullptr, nullptr, {0, 0}},
        {u"12", u"0.5", {12, 0.5}},
        {u"12", nullptr, {12, 0}},
        {u"twelve", u"half", {0, 0}},
    };
    for (const Case& c : cases) {
        // A runtime and a storage of its own for each case keep one record from leaking into the
        // next.
        engine::Runtime run;
        auto device = std::make_shared<platform::MemoryStorage>();
        if (c.impressions)
            device->LoadCommitted(kImpressionsKey, platform::StoredValue::String(c.impressions));
        if (c.revenue) device->LoadCommitted(kRevenueKey, platform::StoredValue::String(c.revenue));
        run.SetService<platform::KeyValueStorage>(device);
        auto& manager = run.CreateObject("SDK").AddComponent<AdImpressionIntervalsManager>();
        run.Step(0.1f);
        EXPECT_EQ(manager.intervalData.at(10), c.record);
        // The loading line follows the presence of the key and not its content, so "twelve" logs
        // it too although it reads as 0.
        EXPECT_EQ(run.log().Contains("Loading impressions ("), c.impressions != nullptr);
        EXPECT_TRUE(run.log().Contains(
            "[OrvelSDK:AdImpressionIntervalsManager] LoadImpressionIntervalData: Loaded Interval Data"));
    }
}

// The collector starts at 0 while the record says 12, so the difference is negative at first and
// reaches 10 at ad 22.
TEST_F(AdImpressionIntervalsManagerTest, StoredRecordSetsWhereTheNextIntervalEnds) {
    storage->LoadCommitted(kImpressionsKey, platform::StoredValue::String(u"12"));
    storage->LoadCommitted(kRevenueKey, platform::StoredValue::String(u"0.5"));
    Boot();
    for (int i = 1; i <= 22; i++) CountAd(i, 0.25);

    ASSERT_EQ(analytics->designEvents.size(), 1u);
    EXPECT_EQ(analytics->designEvents[0].value, 5.0f);  // 22 ads of 0.25, less the 0.5 of the record
    EXPECT_EQ(Stored(kImpressionsKey), "22");
}

// Build() without a step leaves the manager awake but not started. The view still reaches it
// through the collector's link, and it has to cope with the missing entry by a warning instead of
// an event.
TEST_F(AdImpressionIntervalsManagerTest, AnAdCountedBeforeTheManagerStartedFindsNoRecord) {
    Build();
    CountAd(1, 0.25);

    EXPECT_TRUE(rt.log().Contains(LogSeverity::Warning,
                                  "[OrvelSDK:AdImpressionIntervalsManager] "
                                  "SendAdImpressionsIntervalEvent: No data found for interval 10"));
    EXPECT_TRUE(analytics->designEvents.empty());
}

}  // namespace
