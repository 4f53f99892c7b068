/*
 * Takes the lifetime-value collector through whole runs of the app: it adds up play time, ad views
 * and revenue, stores them in preferences and sends an event when certain levels are completed.
 * Each AppRun has its own runtime and attribution recorder, loads the loading scene and steps one
 * frame so that the collector starts. The storage belongs to the fixture and is shared by the
 * runs, so a second run reads what the first one saved. Tests of a restart end the first run in an
 * inner scope before building the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/RuntimeApi.h"
#include "platform/CryptoRandom.h"
#include "platform/MemoryStorage.h"
#include "platform/scripted/ScriptedAnalytics.h"
#include "platform/scripted/ScriptedAttribution.h"
#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"
#include "sdk/Scripts/Adjust/OrvelAdjustEventTokens.h"
#include "store/PlayerPrefsPro.h"

namespace {

using engine::LogSeverity;
using Tokens = OrvelAdjustEventTokens;

constexpr float kDt = 0.25f;  // exact in binary, so summed play time compares exactly

/// One run of the app over the fixture's device storage: the loading scene (0) holds the SDK
/// object with the collector, the game scene (1) nothing.
struct AppRun {
    // The services have to be registered before scene 0 is loaded, because its builder adds the
    // collector, which reads the stored values when it starts.
    explicit AppRun(std::shared_ptr<platform::MemoryStorage> storage) {
        rt.SetService<platform::KeyValueStorage>(std::move(storage));
        rt.SetService<platform::Attribution>(attribution);
        rt.SetService<platform::CryptoRandom>(std::make_shared<platform::SeededCryptoRandom>(5));
        rt.RegisterScene(0, "Loading", [this](engine::Runtime& r) {
            collector = &r.CreateObject("SDK").AddComponent<AdjustLtvCollector>();
        });
        // This builder creates nothing, yet the tests go on using the collector after moving here,
        // so the SDK object must outlive the loading scene.
        rt.RegisterScene(1, "Game", [](engine::Runtime&) {});
        rt.LoadSceneNow(0);
        rt.Step(kDt);  // the collector starts
    }

    engine::Runtime rt;
    std::shared_ptr<platform::ScriptedAttribution> attribution =
        std::make_shared<platform::ScriptedAttribution>();
    AdjustLtvCollector* collector = nullptr;
};

class AdjustLtvCollectorTest : public ::testing::Test {
protected:
    std::shared_ptr<platform::MemoryStorage> storage = std::make_shared<platform::MemoryStorage>();
};

TEST_F(AdjustLtvCollectorTest, OnlyMilestoneLevelsSendAnLtvEvent) {
    AppRun run(storage);
    struct Case {
        const char* level;
        const char* row;  // nullptr: no event
    };
    // The milestones thin out as levels rise: 101 sends nothing but 105 does, 155 nothing but 160
    // does, 210 nothing but 225 does. Levels are matched as text, so "7" finds row 007 while "007"
    // finds none.
    const Case cases[] = {
        {"1", "LEVEL_COMPLETED_001"},
        {"7", "LEVEL_COMPLETED_007"},
        {"100", "LEVEL_COMPLETED_100"},
        {"101", nullptr},
        {"105", "LEVEL_COMPLETED_105"},
        {"150", "LEVEL_COMPLETED_150"},
        {"155", nullptr},
        {"160", "LEVEL_COMPLETED_160"},
        {"210", nullptr},
        {"225", "LEVEL_COMPLETED_225"},
        {"500", "LEVEL_COMPLETED_500"},
        {"501", nullptr},
        {"0", nullptr},
        {"007", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        run.attribution->events.clear();
        EXPECT_EQ(run.collector->SendLtvEvent(c.level), c.row != nullptr);
        ASSERT_EQ(run.attribution->events.size(), c.row ? 1u : 0u);
        if (c.row) {
            EXPECT_EQ(run.attribution->events[0].token, *Tokens::Find(c.row));
        }
    }
    // The cases above only sample the table; this count also notices a level added or dropped
    // elsewhere in it.
    EXPECT_EQ(run.collector->adjustLevelCompleteTokenLookup.size(), 127u);
}

TEST_F(AdjustLtvCollectorTest, PlayTimeSkipsTheLoadingSceneCountsPausedGameTimeAndAddsUpOverRuns) {
    {
        AppRun first(storage);
        first.rt.Advance(2, kDt);  // loading scene
        EXPECT_EQ(first.collector->timeFinished, 0);
        first.rt.LoadSceneNow(1);
        // Advance takes seconds and splits them into frames, so 3 s is 12 frames of 0.25 s.
        first.rt.Advance(3, kDt);
        // A time scale of 0 stops game time, but the play time must go on: 3 s before and 1 s
        // during the stop make 4.
        first.rt.time.timeScale = 0;
        first.rt.Advance(1, kDt);
        EXPECT_EQ(first.collector->timeFinished, 4);
        first.rt.QueuePause(true);
        first.rt.Step(kDt);  // the pause arrives before this frame's play time
        EXPECT_EQ(PlayerPrefsPro::GetFloat("TimeFinishedLevel"), 4);
    }
    AppRun second(storage);
    // The 0.25 s of the pausing frame was not in the saved value, so this run starts from 4 and
    // not from 4.25.
    EXPECT_EQ(second.collector->timeFinished, 4);
    second.rt.LoadSceneNow(1);
    second.rt.Advance(1, kDt);
    ASSERT_TRUE(second.collector->SendLtvEvent("5"));
    // The stored 4 s and 1 s in the game scene give "5". Index 4 is the fifth parameter, so this
    // check depends on the order in which the event lists them.
    EXPECT_EQ(second.attribution->events.at(0).partnerParameters.at(4),
              (std::pair<std::string, std::string>{"completion_time", "5"}));
}

// From about 146 hours a float sum no longer moves by a 1/60 s frame; the double sum keeps
// counting, and the stored value is still the float of the same key.
TEST_F(AdjustLtvCollectorTest, PlayTimeKeepsCountingSixtiethSecondFramesAfterWeeksOfPlay) {
    // From 524288 up, neighbouring floats are 0.0625 apart. A frame of 0.0167 s is less than half
    // of that, so adding it to a float would round back to the old sum.
    const float weeks = 600000;  // about 167 hours
    AppRun run(storage);
    run.collector->timeFinished = weeks;
    run.rt.LoadSceneNow(1);
    run.rt.Advance(60, 1.0f / 60);
    // The minute is made of about 3600 additions of a rounded 1/60, so the sum may miss 600060
    // slightly.
    EXPECT_NEAR(run.collector->timeFinished, weeks + 60, 0.01);
    run.rt.QueuePause(true);
    run.rt.Step(1.0f / 60);
    EXPECT_NEAR(PlayerPrefsPro::GetFloat("TimeFinishedLevel"), weeks + 60, 0.07);  // a float's step there
    ASSERT_TRUE(run.collector->SendLtvEvent("5"));
    EXPECT_EQ(run.attribution->events.at(0).partnerParameters.at(4).second, "600060");
}

TEST_F(AdjustLtvCollectorTest, EachSceneLoadSavesThePlayTime) {
    AppRun run(storage);
    run.rt.LoadSceneNow(1);
    run.rt.Advance(2, kDt);
    run.rt.LoadSceneNow(1);
    // The second load of scene 1 saves the 2 s played since the first. The default of -1 tells a
    // missing key from a stored 0.
    EXPECT_EQ(PlayerPrefsPro::GetFloat("TimeFinishedLevel", -1), 2);
}

TEST_F(AdjustLtvCollectorTest, CountersAndRevenueAreStoredAndReadBackAtTheNextStart) {
    {
        AppRun first(storage);
        // 0.25 and 0.5 are exact in binary, so their sum can be compared with 0.75 without a
        // tolerance.
        first.collector->AddRevenue(0.25);
        first.collector->IncrementRewardedAdViewed();
        first.collector->AddRevenue(0.5);
        first.collector->IncrementInterstitialAdViewed();
        first.collector->IncrementRewardedAdViewed();
        EXPECT_EQ(first.collector->GetTotalRewardedAdsViewed(), 2);
    }
    AppRun second(storage);
    EXPECT_EQ(second.collector->totalViewedRewardedAds, 2);
    EXPECT_EQ(second.collector->totalViewedInterstitialAds, 1);
    EXPECT_EQ(second.collector->totalRevenue, 0.75);
    // Revenue is stored as text, unlike the counters, so the next start has to parse it and that
    // can fail.
    EXPECT_EQ(PlayerPrefsPro::GetString("TotalRevenue"), "0.75");
    EXPECT_TRUE(second.rt.log().Contains(
        LogSeverity::Info,
        "[OrvelSDK:AdjustLtvCollector] Start: Loaded totalViewedRewardedAds: 2 from PlayerPrefsPro"));
}

TEST_F(AdjustLtvCollectorTest, UnreadableRevenueStopsTheStartAndItsSceneLoadSaves) {
    {
        // A bare runtime writes the bad values before any collector exists, and it is gone before
        // the run under test begins.
        engine::Runtime setup;
        setup.SetService<platform::KeyValueStorage>(storage);
        PlayerPrefsPro::SetInt("TotalViewedRewardedAds", 4);
        PlayerPrefsPro::SetString("TotalRevenue", "a lot");
        PlayerPrefsPro::Save();
    }
    AppRun run(storage);
    // The rewarded count is already loaded when parsing "a lot" fails, so it is 4 while the
    // revenue stays at 0.
    EXPECT_EQ(run.collector->totalViewedRewardedAds, 4);
    EXPECT_EQ(run.collector->totalRevenue, 0);
    EXPECT_TRUE(run.rt.log().Contains(
        LogSeverity::Error, "[OrvelSDK:AdjustLtvCollector] Start: Error initializing AdjustLtvCollector: "));
    run.rt.LoadSceneNow(1);
    // A start that was cut short also means no saving on scene loads, so the play time key is
    // never created.
    EXPECT_FALSE(PlayerPrefsPro::HasKey("TimeFinishedLevel"));
}

TEST_F(AdjustLtvCollectorTest, ASecondCollectorDestroysItself) {
    AppRun run(storage);
    auto& second = run.rt.CreateObject("SDK (copy)").AddComponent<AdjustLtvCollector>();
    EXPECT_TRUE(second.gameObject().IsDestroyed());
    // This frame lets the copy's destruction finish, which must not clear the Instance that points
    // to the first collector.
    run.rt.Step(kDt);
    EXPECT_EQ(AdjustLtvCollector::Instance(), run.collector);
}

}  // namespace
