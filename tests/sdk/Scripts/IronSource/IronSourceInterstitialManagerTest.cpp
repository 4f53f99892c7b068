// The interstitial controller: pre-interstitial period, countdown, availability checks, show and
// close, and reloads after failed loads.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "platform/MemoryStorage.h"
#include "platform/scripted/ScriptedAdMediation.h"
#include "platform/scripted/ScriptedAnalytics.h"
#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"
#include "sdk/Scripts/Ads/AdBracketManager.h"
#include "sdk/Scripts/Ads/AdsManager.h"
#include "sdk/Scripts/IronSource/AdUnitManager.h"
#include "sdk/Scripts/IronSource/IronSourceInterstitialManager.h"
#include "sdk/Scripts/IronSource/IronSourceRewardedManager.h"
#include "sdk/Scripts/IronSource/OrvelSDKIronSourceManager.h"

namespace {

using engine::LogSeverity;
using OrvelSDK::Ads::AdBracket;
using OrvelSDK::Ads::AdBracketManager;
using OrvelSDK::Ads::AdsManager;
using Lines = std::vector<std::string>;

constexpr float kDt = 0.25f;  // exact in binary, so timers compare exactly
const std::string kTag = "[OrvelSDK:IronSourceInterstitialManager] ";

/// Scene values of one app run.
struct SceneValues {
    std::optional<int> storedFlag = 1;  ///< "pre_int_timer" before the start; 1 ends the pre-period
    int preTimer = 0;                   ///< PRE_INTERSTITIAL_TIMER
    int interval = 1;                   ///< INTERSTITIAL_INTERVAL of the default bracket
    int scene = 2;                      ///< active scene; FIRST_INT_SCENE is 2
    bool adsDisabled = false;
    bool withAdObject = true;  ///< an interstitial object is created (and loads) before the start
    bool withAdUnitManager = true;
};

/// One app run on a fresh install: the SDK object as the scene holds it, policy first so that it
/// starts before the controller.
struct App {
    // Services, the loaded scene and the stored flag are in place before the build, and the
    // components get their values between BeginBuild and EndBuild. No frame has run when the
    // constructor returns; a test takes the first one with Step or Advance.
    explicit App(const SceneValues& setup = {}) {
        rt.SetService<platform::KeyValueStorage>(storage);
        rt.SetService<platform::AdMediation>(mediation);
        rt.SetService<platform::Analytics>(analytics);
        for (int i = 0; i < 3; i++) rt.RegisterScene(i, "Scene" + std::to_string(i), [](engine::Runtime&) {});
        rt.LoadSceneNow(setup.scene);
        if (setup.storedFlag) storage->SetInt(u"pre_int_timer", *setup.storedFlag);
        rt.BeginBuild();
        engine::GameObject& sdk = rt.CreateObject("OrvelSDK");
        brackets = &sdk.AddComponent<AdBracketManager>();
        brackets->defaultAdBracket.adParameter.INTERSTITIAL_INTERVAL = setup.interval;
        policy = &sdk.AddComponent<AdsManager>();
        policy->adBracketManager = brackets;
        policy->PRE_INTERSTITIAL_TIMER = setup.preTimer;
        policy->ADS_DISABLED = setup.adsDisabled;
        if (setup.withAdUnitManager) units = &sdk.AddComponent<AdUnitManager>();
        collector = &sdk.AddComponent<AdjustLtvCollector>();
        controller = &sdk.AddComponent<IronSourceInterstitialManager>();
        rt.EndBuild();
        // An ad object needs a unit manager to hold it: units stays null when withAdUnitManager is
        // false, so such a setup must also set withAdObject to false.
        if (setup.withAdObject) units->interstitial = controller->InitializeInterstitial("int0");
    }

    /// The controller's log lines since the last call, as "<operation>: <message>".
    Lines TakeLines() {
        // Searching at position 0 only matches the start of a line. Clear drops the whole log,
        // other components' lines included, so the next call sees only what was logged in between.
        Lines out;
        for (const auto& line : rt.log().Lines())
            if (line.text.rfind(kTag, 0) == 0) out.push_back(line.text.substr(kTag.size()));
        rt.log().Clear();
        return out;
    }
    // Counts exact matches among the calls recorded by the first interstitial object. at(0) throws
    // when no ad object was created, so tests with withAdObject false have to avoid this call.
    int AdCalls(const std::string& call) const {
        int n = 0;
        for (const auto& c : mediation->interstitials.at(0)->calls) n += c == call;
        return n;
    }

    engine::Runtime rt;
    std::shared_ptr<platform::MemoryStorage> storage = std::make_shared<platform::MemoryStorage>();
    std::shared_ptr<platform::ScriptedAdMediation> mediation =
        std::make_shared<platform::ScriptedAdMediation>();
    std::shared_ptr<platform::ScriptedAnalytics> analytics = std::make_shared<platform::ScriptedAnalytics>();
    AdBracketManager* brackets = nullptr;
    AdsManager* policy = nullptr;
    AdUnitManager* units = nullptr;
    AdjustLtvCollector* collector = nullptr;
    IronSourceInterstitialManager* controller = nullptr;
};

int CountPrefix(const Lines& lines, const std::string& prefix) {
    int n = 0;
    for (const auto& line : lines) n += line.rfind(prefix, 0) == 0;
    return n;
}

// The countdown stays at 70 during the pre-period. The frame that completes the pre-period does
// not move it either; the one after it takes it to 69.75.
TEST(IronSourceInterstitialManagerTest, PrePeriodRunsOncePerInstallThenTheCountdownStartsNextFrame) {
    struct Case {
        const char* name;
        std::optional<int> storedFlag;
        int preTimer;
        int preFrames;  // frames counted towards the pre-period before the countdown moves
    };
    // With 0.25 s frames a one second period takes four: 0.25, 0.5, 0.75, 1. A zero period still
    // uses up one frame, and a stored 1 skips the loop below altogether.
    const Case cases[] = {
        {"zero period: the first counted frame ends it", std::nullopt, 0, 1},
        {"one second of 0.25 s frames", std::nullopt, 1, 4},
        {"flag stored: no pre-period", 1, 5, 0},
        {"another stored value is no flag", 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app({.storedFlag = c.storedFlag, .preTimer = c.preTimer, .interval = 70, .withAdObject = false});
        for (int frame = 1; frame <= c.preFrames; frame++) {
            app.rt.Step(kDt);
            Lines lines = app.TakeLines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0], "Update: Pre-Interstitial Timer: " +
                                    engine::json::FormatFloat(static_cast<float>(frame) * kDt));
            EXPECT_EQ(app.controller->interstitialTimer, 70);
        }
        app.rt.Step(kDt);
        EXPECT_TRUE(app.controller->isPreIntTimerPassed);
        // In the last case the new value replaces the stored 2. The assert ends the test before a
        // missing entry could be dereferenced.
        ASSERT_TRUE(app.storage->Find(u"pre_int_timer"));
        EXPECT_EQ(app.storage->Find(u"pre_int_timer")->intValue, 1);
        Lines lines = app.TakeLines();
        EXPECT_EQ(CountPrefix(lines, "Update: Pre-Interstitial Timer"), 0);
        EXPECT_EQ(lines.at(0), "Update: Interstitial Timer: 69.75");
    }
}

// The first setup is in an interstitial scene with ads off; the second has ads on but sits in
// scene 1, below FIRST_INT_SCENE. Eight frames make 2 s, longer than the 1 s interval, so a
// countdown that moved would show.
TEST(IronSourceInterstitialManagerTest, NothingMovesWithAdsOffOrOutsideAnInterstitialScene) {
    const SceneValues idle[] = {{.storedFlag = std::nullopt, .adsDisabled = true},
                                {.storedFlag = std::nullopt, .scene = 1}};
    for (const SceneValues& setup : idle) {
        App app(setup);
        app.rt.Advance(2, kDt);
        EXPECT_EQ(app.controller->preIntTimer, 0);
        EXPECT_EQ(app.controller->interstitialTimer, 1);
        // Idle frames do not use up the pre-period: with the flag unwritten it is still ahead.
        EXPECT_FALSE(app.storage->Find(u"pre_int_timer"));
        EXPECT_EQ(CountPrefix(app.TakeLines(), "Update:"), 0);
    }
}

// A failed attempt neither restarts nor clamps the timer. From an interval of 0 it goes to -0.25,
// -0.5 and -0.75, and each of these frames repeats the availability check and the skip message.
TEST(IronSourceInterstitialManagerTest, ARunOutCountdownWithoutAnAdLogsEveryFrameAndKeepsFalling) {
    App app({.interval = 0, .withAdObject = false});
    for (const char* timer : {"-0.25", "-0.5", "-0.75"}) {
        app.rt.Step(kDt);
        EXPECT_EQ(app.TakeLines(),
                  (Lines{
                      std::string("Update: Interstitial Timer: ") + timer,
                      "IsInterstitialAvailable: Checking interstitial availability...",
                      "IsInterstitialAvailable: IsTimeToShowAd: True",
                      "IsInterstitialReady: Interstitial ad is not initialized.",
                      "ShowInterstitialAd: Interstitial ad is not available, skipping ad show",
                  }));
    }
}

TEST(IronSourceInterstitialManagerTest, AnAbsentAdUnitManagerIsReportedAndNothingIsShown) {
    App app({.interval = 0, .withAdObject = false, .withAdUnitManager = false});
    // This frame starts the controller and takes the timer from 0 to -0.25, so the direct call
    // below passes the time check and gets as far as the unit manager.
    app.rt.Step(kDt);
    app.rt.log().Clear();
    EXPECT_FALSE(app.controller->IsInterstitialAvailable(false));
    ASSERT_EQ(app.rt.log().Lines().size(), 3u);
    const engine::LogLine& error = app.rt.log().Lines()[2];
    EXPECT_EQ(error.severity, LogSeverity::Error);
    EXPECT_EQ(error.text, kTag +
                              "IsInterstitialAvailable: NullReferenceException in IsInterstitialReady: "
                              "no ad unit manager (AdUnitManager) exists");
}

// App always adds a policy, so this test builds a bare runtime with only the controller. Scene 2
// would count as an interstitial scene if there were a policy to ask.
TEST(IronSourceInterstitialManagerTest, AnAbsentPolicyIsReportedByTheFirstSceneCheckAndUpdateWaits) {
    engine::Runtime rt;
    for (int i = 0; i < 3; i++) rt.RegisterScene(i, "Scene" + std::to_string(i), [](engine::Runtime&) {});
    rt.LoadSceneNow(2);
    auto& controller = rt.CreateObject("OrvelSDK").AddComponent<IronSourceInterstitialManager>();
    rt.Step(kDt);
    EXPECT_EQ(controller.interstitialTimer, 0);  // no countdown without a policy
    rt.log().Clear();
    EXPECT_FALSE(controller.IsInterstitialAvailable(true));
    ASSERT_EQ(rt.log().Lines().size(), 3u);
    const engine::LogLine& error = rt.log().Lines()[2];
    EXPECT_EQ(error.severity, LogSeverity::Error);
    EXPECT_EQ(error.text, kTag +
                              "IsInterstitialAvailable: NullReferenceException in IsPassedAdsScene: "
                              "no ads policy (AdsManager) exists");
}

// Three frames take the timer from 1 to 0.25, the fourth to 0, where the ad is shown, and the
// fifth delivers the notifications. Reaching exactly 0 is enough; the timer need not go negative
// first.
TEST(IronSourceInterstitialManagerTest,
     TheCountdownShowsAReadyAdThenTheCloseCountsItAndRestartsTheCountdown) {
    for (std::optional<double> revenue : {std::optional<double>(0.25), std::optional<double>()}) {
        SCOPED_TRACE(revenue ? "with revenue" : "revenue absent");
        App app;  // interval 1 s, pre-period over
        app.mediation->adInfo.revenue = revenue;
        app.rt.Advance(0.75, kDt);  // loaded; 0.25 s left
        EXPECT_EQ(app.AdCalls("ShowAd()"), 0);
        app.rt.Step(kDt);  // the countdown reaches 0: shown
        EXPECT_EQ(app.AdCalls("ShowAd()"), 1);
        EXPECT_EQ(app.controller->adReason, "Auto Show Interstitial");
        app.TakeLines();

        app.rt.Step(kDt);  // displayed and closed arrive, then this frame's countdown step
        ASSERT_EQ(app.analytics->adEvents.size(), 1u);
        EXPECT_EQ(app.analytics->adEvents[0].action, platform::AdAction::Show);
        EXPECT_EQ(app.analytics->adEvents[0].type, platform::AdType::Interstitial);
        EXPECT_EQ(app.analytics->adEvents[0].placement, "Auto Show Interstitial");
        // One load when the object was created and one after the close, so that the next countdown
        // has an ad to show.
        EXPECT_EQ(app.AdCalls("LoadAd"), 2);
        EXPECT_EQ(app.collector->totalViewedInterstitialAds, 1);
        EXPECT_EQ(app.collector->totalRevenue, revenue.value_or(0));
        EXPECT_EQ(app.controller->interstitialTimer, 0.75f);  // restarted at 1, then one frame
        Lines lines = app.TakeLines();
        EXPECT_EQ(CountPrefix(lines, "InterstitialOnAdOpenedEvent: Interstitial Ad Opened: scripted_network"),
                  1);
        EXPECT_EQ(CountPrefix(lines, "InterstitialOnAdClosedEvent: Interstitial Ad Closed: scripted_network"),
                  1);
    }
}

// The service refuses a show over a show (630) every frame: the countdown waits for the rewarded
// ad to leave the screen instead.
TEST(IronSourceInterstitialManagerTest, NoInterstitialIsShownWhileARewardedAdIsOnScreen) {
    App app;  // interval 1 s, pre-period over
    app.rt.BeginBuild();
    engine::GameObject& ads = app.rt.CreateObject("IronSource");
    auto& facade = ads.AddComponent<OrvelSDKIronSourceManager>();
    auto& rewarded = ads.AddComponent<IronSourceRewardedManager>();
    facade.RewardedManager = &rewarded;
    app.rt.EndBuild();
    // Set by hand, since this test creates no rewarded ad object that could be shown.
    rewarded.isShowing = true;
    // Twelve frames are three times the interval. The timer runs out at the fourth and the
    // interstitial has loaded by then, so the rewarded ad is all that holds the show back.
    app.rt.Advance(3, kDt);
    EXPECT_EQ(app.AdCalls("ShowAd()"), 0);
    rewarded.RewardedVideoOnAdClosedEvent(app.mediation->adInfo);
    // One frame is enough because the wait did not restart the countdown; a fresh 1 s interval
    // would need four.
    app.rt.Step(kDt);
    EXPECT_EQ(app.AdCalls("ShowAd()"), 1);
}

// Forcing the timer skips only the wait, not the need for a loaded ad. Forcing the end runs the
// callback inside a request that shows nothing; when an ad is shown, the callback runs at the
// close whether the end was forced or not.
TEST(IronSourceInterstitialManagerTest, ShowRequestsByTimerForceAndForcedEndCallback) {
    struct Case {
        const char* name;
        bool forceTimer;
        bool forceOnEnded;
        bool adReady;
        bool shown;
        int endedAtOnce;  // runs of OnEnded inside the request
    };
    const Case cases[] = {
        {"countdown running: not shown, the callback never runs", false, false, true, false, 0},
        {"forced timer shows a ready ad", true, false, true, true, 0},
        {"forced timer still needs a ready ad", true, false, false, false, 0},
        {"not available, end forced: callback runs at once", false, true, true, false, 1},
        {"shown with end forced: callback waits for the close", true, true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app({.interval = 70, .withAdObject = c.adReady});
        app.rt.Step(kDt);  // started; the ad, if any, has loaded
        int ended = 0;
        app.controller->ShowInterstitialAd("level_end", c.forceTimer, c.forceOnEnded, [&ended] { ended++; });
        EXPECT_EQ(ended, c.endedAtOnce);
        // adReady is tested first because AdCalls throws when there is no ad object.
        EXPECT_EQ(c.adReady && app.AdCalls("ShowAd()") == 1, c.shown);
        EXPECT_EQ(app.controller->adReason, c.shown ? "level_end" : "");
        EXPECT_EQ(app.rt.log().Contains("Forcing OnEnded action invoked"), c.endedAtOnce == 1);
        app.rt.Step(kDt);  // a shown ad closes
        // A shown ad adds one run at its close. The last case goes from 0 inside the request to 1
        // here, so a forced end does not run the callback twice.
        EXPECT_EQ(ended, c.endedAtOnce + (c.shown ? 1 : 0));
    }
}

TEST(IronSourceInterstitialManagerTest, ABracketChangeRestartsTheCountdownWithTheNewInterval) {
    App app({.interval = 70, .withAdObject = false});
    app.rt.Advance(1, kDt);
    EXPECT_EQ(app.controller->interstitialTimer, 69);
    AdBracket bracket;
    bracket.adParameter.INTERSTITIAL_INTERVAL = 30;
    // Raise reaches the listeners at once: policy and timer both hold 30 before another frame
    // runs. The 69 s that were left are dropped, not scaled.
    app.brackets->OnAdBracketChanged.Raise(bracket);
    EXPECT_EQ(app.policy->currentAdParameter.INTERSTITIAL_INTERVAL, 30);
    EXPECT_EQ(app.controller->interstitialTimer, 30);
    app.rt.Step(kDt);
    EXPECT_EQ(app.controller->GetNextInterstitialTimer(), 29.75f);
}

TEST(IronSourceInterstitialManagerTest, AFailedLoadIsRetriedAfterADoublingDelayNotAtOnce) {
    // InitializeInterstitial starts the first load, so the ad object is left out here and created
    // only after the failures are queued.
    App app({.interval = 70, .withAdObject = false});
    for (int i = 0; i < 3; i++)
        app.mediation->FailNextLoad(platform::AdFormat::Interstitial, {509, "no fill"});
    app.units->interstitial = app.controller->InitializeInterstitial("int0");
    app.rt.Step(kDt);  // the first load fails
    EXPECT_TRUE(app.rt.log().Contains("Interstitial Ad Load Failed: no fill"));
    // Retries 2 s, then 4 s, then 8 s after each failure; a frame delivers each failure.
    struct Wait {
        double seconds;
        int loads;
    };
    // Load 2 goes out 1.75 + 0.25 = 2 s after the first failure. Its own failure takes a frame to
    // arrive, so load 3 follows 0.25 + 4 = 4.25 s after load 2 (3.75 + 0.5), and load 4 follows
    // 0.25 + 8 = 8.25 s after load 3 (7.5 + 0.75). The entry before each new load checks that the
    // retry is not early.
    const Wait waits[] = {{1.75, 1}, {0.25, 2}, {3.75, 2}, {0.5, 3}, {7.5, 3}, {0.75, 4}};
    for (const Wait& w : waits) {
        app.rt.Advance(w.seconds, kDt);
        EXPECT_EQ(app.AdCalls("LoadAd"), w.loads) << "after " << app.rt.time.realtimeSinceStartup << " s";
    }
    app.rt.Step(kDt);
    EXPECT_TRUE(app.mediation->interstitials[0]->IsAdReady());
}

}  // namespace
