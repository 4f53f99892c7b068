// The rewarded controller with a scripted mediation client: the reward once per shown ad, views
// counted only on the reward, availability, ad events and reloads.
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
#include "sdk/Scripts/Ads/AdsManager.h"
#include "sdk/Scripts/IronSource/AdUnitManager.h"
#include "sdk/Scripts/IronSource/IronSourceRewardedManager.h"

namespace {

using platform::AdAction;
using Actions = std::vector<AdAction>;

// A quarter second is exact in binary, so the waits below are whole frames: 1.75 s is seven of
// them.
constexpr float kDt = 0.25f;

/// One app run: the SDK object with the policy (FIRST_AD_SCENE 1), the ad unit manager, the
/// collector and the controller, whose rewarded object is created and starts loading; the first
/// `failedLoads` loads fail with no fill.
struct App {
    explicit App(int scene = 1, int failedLoads = 0) {
        // The failures are queued first because InitializeRewarded, at the end of this
        // constructor, starts the first load.
        for (int i = 0; i < failedLoads; i++)
            mediation->FailNextLoad(platform::AdFormat::Rewarded, {509, "no fill"});
        rt.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
        rt.SetService<platform::AdMediation>(mediation);
        rt.SetService<platform::Analytics>(analytics);
        for (int i = 0; i < 2; i++) rt.RegisterScene(i, "Scene" + std::to_string(i), [](engine::Runtime&) {});
        rt.LoadSceneNow(scene);
        rt.BeginBuild();
        engine::GameObject& sdk = rt.CreateObject("OrvelSDK");
        policy = &sdk.AddComponent<OrvelSDK::Ads::AdsManager>();
        units = &sdk.AddComponent<AdUnitManager>();
        collector = &sdk.AddComponent<AdjustLtvCollector>();
        controller = &sdk.AddComponent<IronSourceRewardedManager>();
        rt.EndBuild();
        units->rewarded = controller->InitializeRewarded("rw0");
    }

    // at(0) throws when no rewarded object exists; the constructor creates one in its last step.
    platform::ScriptedRewardedAd& Ad() const { return *mediation->rewardeds.at(0); }
    int AdCalls(const std::string& call) const {
        int n = 0;
        for (const auto& c : Ad().calls) n += c == call;
        return n;
    }
    // Keeps the order in which the events were sent, so a comparison checks their sequence as well
    // as their number.
    Actions AdActions() const {
        Actions out;
        for (const auto& e : analytics->adEvents) out.push_back(e.action);
        return out;
    }
    // The callback only adds to granted, so a reward given twice would show up as 2. It captures
    // this, so the App has to stay where it was built.
    void Request(const std::string& reason) {
        controller->ShowRewardedAd(reason, [this] { granted++; });
    }

    engine::Runtime rt;
    std::shared_ptr<platform::ScriptedAdMediation> mediation =
        std::make_shared<platform::ScriptedAdMediation>();
    std::shared_ptr<platform::ScriptedAnalytics> analytics = std::make_shared<platform::ScriptedAnalytics>();
    OrvelSDK::Ads::AdsManager* policy = nullptr;
    AdUnitManager* units = nullptr;
    AdjustLtvCollector* collector = nullptr;
    IronSourceRewardedManager* controller = nullptr;
    int granted = 0;
};

// The view, its revenue and the reward all hang on the reward notification, whichever side of the
// close it arrives on. A close alone brings only the reload.
TEST(IronSourceRewardedManagerTest, OnlyTheRewardNotificationGrantsOnceAndCountsAView) {
    struct Case {
        const char* name;
        bool rewardBeforeClose;
        bool closedWithoutReward;  // the ad closes early and no reward notification comes
        int granted;
        int views;
        Actions actions;
    };
    const Case cases[] = {
        {"rewarded, then closed", true, false, 1, 1, {AdAction::Show, AdAction::RewardReceived}},
        {"closed, then rewarded", false, false, 1, 1, {AdAction::Show, AdAction::RewardReceived}},
        {"closed early without a reward", true, true, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        app.mediation->rewardBeforeClose = c.rewardBeforeClose;
        app.rt.Step(kDt);  // loaded
        app.Request("juggle_rw");
        ASSERT_EQ(app.AdCalls("ShowAd()"), 1);
        // The early close is called directly and no frame follows, so the notifications of the
        // scripted show are not delivered. That is why this case expects no ad event at all, not
        // even Show.
        if (c.closedWithoutReward)
            app.controller->RewardedVideoOnAdClosedEvent(app.mediation->adInfo);
        else
            app.rt.Step(kDt);  // displayed, then rewarded and closed in the scripted order
        EXPECT_EQ(app.granted, c.granted);
        EXPECT_EQ(app.collector->totalViewedRewardedAds, c.views);
        // A counted view carries the 0.01 of the scripted ad info; the early close expects 0 *
        // 0.01 = 0.
        EXPECT_EQ(app.collector->totalRevenue, c.views * 0.01);
        EXPECT_EQ(app.AdActions(), c.actions);
        for (const auto& event : app.analytics->adEvents) EXPECT_EQ(event.placement, "juggle_rw");
        EXPECT_EQ(app.AdCalls("LoadAd"), 2);  // the first load and the one after the close
    }
}

TEST(IronSourceRewardedManagerTest, AvailabilityNeedsAnAdSceneAndALoadedAdButIgnoresTheAdsSwitch) {
    struct Case {
        const char* name;
        int scene;
        bool adsDisabled;
        bool loaded;
        bool available;
        bool adAsked;
    };
    const Case cases[] = {
        {"below FIRST_AD_SCENE: the ad is not asked", 0, false, true, false, false},
        {"ads switched off: still available", 1, true, true, true, true},
        {"not loaded yet", 1, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app(c.scene);
        app.policy->ADS_DISABLED = c.adsDisabled;
        // The result of a load arrives with a frame, so leaving out the step keeps the ad in the
        // not loaded state.
        if (c.loaded) app.rt.Step(kDt);
        app.rt.log().Clear();
        EXPECT_EQ(app.controller->IsRewardedAvailable(), c.available);
        // No IsAdReady call in scene 0 means that the scene check comes first and settles the
        // answer by itself.
        EXPECT_EQ(app.AdCalls("IsAdReady") > 0, c.adAsked);
        // Being unavailable is a normal answer and logs no warning. The log was cleared just
        // before the call, so earlier lines cannot count.
        EXPECT_EQ(app.rt.log().TotalCount(engine::LogSeverity::Warning), 0u);
    }
}

TEST(IronSourceRewardedManagerTest, RevenueAndAdEventsFollowTheAdInfoAndTheSwitch) {
    struct Case {
        const char* name;
        std::optional<double> revenue;
        bool sendAdEvents;
        double totalRevenue;
        size_t adEvents;
    };
    const Case cases[] = {
        {"revenue added before the view", 0.5, true, 0.5, 3},
        {"revenue absent: the view still counts", std::nullopt, true, 0, 3},
        {"ad events off", 0.5, false, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app;
        app.mediation->adInfo.revenue = c.revenue;
        app.mediation->clickOnShow = true;
        // The switch silences only the analytics events: with it off, the view, the 0.5 revenue
        // and the reward still count.
        app.controller->sendAdEvents = c.sendAdEvents;
        app.rt.Step(kDt);
        app.Request("tiger_rw");
        app.rt.Step(kDt);
        EXPECT_EQ(app.collector->totalViewedRewardedAds, 1);
        EXPECT_EQ(app.collector->totalRevenue, c.totalRevenue);
        EXPECT_EQ(app.analytics->adEvents.size(), c.adEvents);  // Show, Clicked, RewardReceived
        EXPECT_EQ(app.granted, 1);
    }
}

// The first failure arrives at 0.25 s. Load 2 goes out at 2.25 s and fails at 2.5 s; load 3 goes
// out at 6.5 s and succeeds at 6.75 s. The waits stop shortly before and after each retry to pin
// down its moment.
TEST(IronSourceRewardedManagerTest, AFailedLoadIsAnnouncedAndRetriedAfterADelayThatResetsOnSuccess) {
    App app(1, 2);
    int unavailable = 0;
    int available = 0;
    // The listeners are added before the first frame, since that frame delivers the first failure.
    app.controller->OnRewardedAdUnavailable.Add([&] { unavailable++; });
    app.controller->OnRewardedAdAvailable.Add([&] { available++; });

    app.rt.Step(kDt);  // first load fails: announced, retried in 2 s
    EXPECT_EQ(unavailable, 1);
    EXPECT_TRUE(
        app.rt.log().Contains("[OrvelSDK:IronSourceRewardedManager] RewardedVideoOnAdLoadFailedEvent: "
                              "Rewarded Video Load Failed: no fill"));
    app.rt.Advance(1.75, kDt);
    EXPECT_EQ(app.AdCalls("LoadAd"), 1);
    app.rt.Advance(0.5, kDt);  // retried; fails again, retried in 4 s
    EXPECT_EQ(app.AdCalls("LoadAd"), 2);
    EXPECT_EQ(unavailable, 2);
    app.rt.Advance(3.5, kDt);
    EXPECT_EQ(app.AdCalls("LoadAd"), 2);
    app.rt.Advance(0.75, kDt);  // retried and loaded
    EXPECT_EQ(app.AdCalls("LoadAd"), 3);
    EXPECT_EQ(available, 1);

    // After a success the next failure waits 2 s again.
    app.mediation->FailNextLoad(platform::AdFormat::Rewarded, {509, "no fill"});
    // This is the fourth load, and it fails a frame later. After 1.75 s its retry is still ahead,
    // and 0.5 s further on it has gone out. Had the delay kept growing past 4 s, the count would
    // still be 4.
    app.controller->LoadRewarded();
    app.rt.Advance(1.75, kDt);
    EXPECT_EQ(app.AdCalls("LoadAd"), 4);
    app.rt.Advance(0.5, kDt);
    EXPECT_EQ(app.AdCalls("LoadAd"), 5);
}

TEST(IronSourceRewardedManagerTest, AFailedDisplayKeepsTheRewardPendingAndCountsNothing) {
    App app;
    app.rt.Step(kDt);
    app.mediation->FailNextShow(platform::AdFormat::Rewarded, {524, "capped"});
    app.Request("merge_rw");
    app.rt.Step(kDt);
    EXPECT_TRUE(app.rt.log().Contains("Rewarded Video Show Failed: 524 - capped"));
    EXPECT_EQ(app.granted, 0);
    // The conversion to bool tells whether a callback is still stored: the failed display neither
    // ran it nor dropped it.
    EXPECT_TRUE(static_cast<bool>(app.controller->OnAdWatched));
    EXPECT_EQ(app.collector->totalViewedRewardedAds, 0);
}

}  // namespace
