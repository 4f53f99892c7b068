#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "platform/native/NativeAppLifecycle.h"
#include "platform/native/NativeReachability.h"
#include "platform/standin/StandInAdMediation.h"

namespace {

using engine::LogSeverity;
using platform::AdError;
using platform::AdFormat;
using platform::AdInfo;
using platform::AdProfile;
using platform::AdQualityInitError;
using platform::BannerConfig;
using platform::ImpressionData;
using platform::StandInAdMediation;

// Eight frames make a second, so the 0.5 s latency of Quick() is exactly 4 steps.
constexpr float kFrame = 0.125f;  // exact in binary, so latencies land on frame boundaries
constexpr const char* kAppKey = "85460dcd";

// Every notification of the ads it listens to, as "<what>" or "<what> <code>".
struct Recorder {
    std::vector<std::string> events;

    void Add(std::string event) { events.push_back(std::move(event)); }
    // The callbacks hold a pointer to this Recorder, so it must stay in place while an ad can
    // still call them. The text is kept as a pointer too, which is why callers pass string
    // literals.
    std::function<void(const AdInfo&)> Info(const char* what) {
        return [this, what](const AdInfo&) { Add(what); };
    }
    // Keeps the code but not the message: code 509 with "load failed" is recorded as "load failed
    // 509".
    std::function<void(const AdError&)> Failed(const char* what) {
        return
            [this, what](const AdError& error) { Add(std::string(what) + " " + std::to_string(error.code)); };
    }
    std::function<void(const AdError&, const AdInfo&)> DisplayFailed() {
        return [this](const AdError& error, const AdInfo&) {
            Add("display failed " + std::to_string(error.code));
        };
    }
    // The callbacks are matched to the listener's fields by position. Several have the same type,
    // so a swapped pair would compile and record the wrong names.
    platform::InterstitialAdListener Interstitial() {
        return {Info("loaded"),  Failed("load failed"), Info("displayed"),
                DisplayFailed(), Info("clicked"),       Info("closed")};
    }
    platform::RewardedAdListener Rewarded() {
        return {Info("loaded"),
                Failed("load failed"),
                Info("displayed"),
                DisplayFailed(),
                Info("clicked"),
                Info("closed"),
                [this](const AdInfo&, const platform::Reward&) { Add("rewarded"); }};
    }
    platform::BannerAdListener Banner() {
        return {Info("loaded"), Failed("load failed"), Info("displayed"), DisplayFailed(), Info("clicked")};
    }
};

// Public members: the case tables below act on the fixture through lambdas.
class StandInAdMediationTest : public ::testing::Test {
public:
    // The fixed seed makes random outcomes repeat from run to run.
    engine::Runtime runtime{7};
    Recorder recorder;
    std::vector<ImpressionData> impressions;
    // Declared last so that it is destroyed first, while the runtime it refers to and the recorder
    // and list its listeners write to still exist.
    std::unique_ptr<StandInAdMediation> ads;

    // A quick network that fills every request and never clicks on its own.
    static AdProfile Quick() {
        AdProfile profile;
        profile.start.delaySeconds = 0;
        profile.load.latencySeconds = 0.5;
        // The three values are revenue, seconds on screen and click probability, in that order.
        profile.interstitial = {0.012, 2, 0};
        profile.rewarded = {0.03, 3, 0};
        profile.banner = {0.001, 0, 0};
        profile.networks = {"netA", "netB"};
        return profile;
    }
    // Replaces any earlier client, so a test can call it once per table row. The recorder and
    // impressions are not cleared, which is why tests that loop look at impressions.back().
    void Make(AdProfile profile = Quick()) {
        ads = std::make_unique<StandInAdMediation>(runtime, std::move(profile));
        ads->AddImpressionDataListener([this](const ImpressionData& data) { impressions.push_back(data); });
        ads->AddInitListener(
            {[this] { recorder.Add("init success"); },
             [this](const AdError& error) { recorder.Add("init failed " + std::to_string(error.code)); }});
    }
    // Needs a profile with no start delay, because it waits a single frame for the answer. It
    // drops the events so far, "init success" included, so that tests begin with an empty record.
    // A failed assertion leaves only this helper, not the calling test.
    void Start() {
        ads->Init(kAppKey, std::nullopt);
        Step();
        ASSERT_TRUE(ads->IsStarted());
        recorder.events.clear();
    }
    // The listener is attached before the ad is handed out, so even the first load's answer is
    // recorded.
    std::shared_ptr<platform::InterstitialAd> Interstitial(const std::string& id = "int1") {
        auto ad = ads->CreateInterstitialAd(id);
        ad->SetListener(recorder.Interstitial());
        return ad;
    }
    std::shared_ptr<platform::RewardedAd> Rewarded(const std::string& id = "rew1") {
        auto ad = ads->CreateRewardedAd(id);
        ad->SetListener(recorder.Rewarded());
        return ad;
    }
    template <class Ad>
    void LoadNow(Ad& ad) {
        ad.LoadAd();
        // Waits for the latency of Quick(), not that of the client's own profile. A test that
        // raises the latency above 0.5 s can't use this helper.
        Advance(Quick().load.latencySeconds);
        ASSERT_TRUE(ad.IsAdReady());
        recorder.events.clear();
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; i++) runtime.Step(kFrame);
    }
    void Advance(double seconds) { runtime.Advance(seconds, kFrame); }
    // Empties the record as it returns it, so each check sees only what happened since the
    // previous one.
    std::vector<std::string> Take() {
        std::vector<std::string> events;
        events.swap(recorder.events);
        return events;
    }
};

using Events = std::vector<std::string>;

// --- the service's error codes ----------------------------------------------------------------

TEST_F(StandInAdMediationTest, RejectsWhatTheServiceRejectsWithItsCodeOnALaterFrame) {
    // Each row brings a new client to the state in which one call is refused, and makes that call
    // last. The shared loop then checks that nothing was answered inside the call, and that one
    // more frame brings exactly the expected code.
    struct Case {
        const char* name;
        std::function<void(AdProfile&)> tweak;
        std::function<void(StandInAdMediationTest&)> act;  // its last call is the rejected one
        std::string expected;
        int code;
    };
    const Case cases[] = {
        {"invalid app key", nullptr, [](auto& t) { t.ads->Init("not a key!", std::nullopt); }, "init failed",
         2010},
        {"load before start", nullptr, [](auto& t) { t.Interstitial()->LoadAd(); }, "load failed", 625},
        {"invalid ad unit id", nullptr,
         [](auto& t) {
             t.Start();
             t.Interstitial("")->LoadAd();
         },
         "load failed", 626},
        {"load in progress", nullptr,
         [](auto& t) {
             t.Start();
             auto ad = t.Interstitial();
             ad->LoadAd();
             // The refusal comes on the next frame, while the first load still has 3 of its 4
             // frames to go, so 627 is the only event seen.
             ad->LoadAd();
         },
         "load failed", 627},
        {"load while showing", nullptr,
         [](auto& t) {
             t.Start();
             auto ad = t.Interstitial();
             t.LoadNow(*ad);
             ad->ShowAd();
             t.Step();
             t.recorder.events.clear();
             ad->LoadAd();
         },
         "load failed", 629},
        {"no fill", [](AdProfile& p) { p.load.fillRate = 0; },
         [](auto& t) {
             t.Start();
             // No handle to the ad is kept after this call, yet its answer is still expected to
             // arrive.
             t.Interstitial()->LoadAd();
             // This is 3 of the 4 latency frames; the shared Step() in the loop below is the
             // fourth.
             t.Advance(0.5 - kFrame);  // the answer takes the network's latency
         },
         "load failed", 509},
        {"show before load", nullptr,
         [](auto& t) {
             t.Start();
             t.Interstitial()->ShowAd();
         },
         "display failed", 628},
        {"show while showing", nullptr,
         [](auto& t) {
             t.Start();
             auto first = t.Interstitial("int1");
             // A different format on purpose: one ad on screen blocks a show of any other, not
             // just of its own unit.
             auto second = t.Rewarded("rew1");
             t.LoadNow(*first);
             t.LoadNow(*second);
             first->ShowAd();
             t.Step();
             t.recorder.events.clear();
             second->ShowAd();
         },
         "display failed", 630},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdProfile profile = Quick();
        if (c.tweak) c.tweak(profile);
        // The runtime and its log are shared by the rows, so without this a message from an
        // earlier row could satisfy the log checks.
        runtime.log().Clear();
        recorder.events.clear();
        // This also drops the previous row's client, which may still have a load or a show
        // running.
        Make(profile);
        c.act(*this);
        EXPECT_EQ(Take(), Events{}) << "answered inside the call";
        Step();
        EXPECT_EQ(Take(), Events{c.expected + " " + std::to_string(c.code)});
        EXPECT_TRUE(runtime.log().Contains(LogSeverity::Error, ": code " + std::to_string(c.code)));
        EXPECT_TRUE(runtime.log().Contains("[LevelPlay] "));
    }
}

TEST_F(StandInAdMediationTest, CapsShowsPerSessionWith524) {
    AdProfile profile = Quick();
    profile.capPerSession = 1;
    Make(profile);
    Start();
    auto ad = Interstitial();
    LoadNow(*ad);
    ad->ShowAd();
    // The ad closes 2 s after ShowAd; the extra frame is margin.
    Advance(2 + kFrame);
    // The cap of 1 is used up by now, yet the load is still answered with "loaded". The cap takes
    // effect in IsAdReady and ShowAd.
    ad->LoadAd();
    Advance(0.5);
    EXPECT_EQ(Take(), (Events{"displayed", "closed", "loaded"}));
    EXPECT_FALSE(ad->IsAdReady()) << "a capped format has nothing ready";
    ad->ShowAd();
    Step();
    EXPECT_EQ(Take(), Events{"display failed 524"});
    EXPECT_TRUE(runtime.log().Contains(LogSeverity::Error, "code 524"));
}

TEST_F(StandInAdMediationTest, OfflineTheStartAndLoadsFailWith520) {
    auto reachability = std::make_shared<platform::NativeReachability>(
        [this](std::function<void()> notification) { runtime.Post(std::move(notification)); });
    // Forcing the state overrides the host's real interfaces, so the result does not depend on the
    // machine's network.
    reachability->Force(false);
    runtime.SetService<platform::Reachability>(reachability);
    Make();
    ads->Init(kAppKey, std::nullopt);
    Step();
    EXPECT_EQ(Take(), Events{"init failed 520"});

    reachability->Force(true);
    // The same client starts now, which shows that a failed start can be tried again without
    // building a new one.
    Start();
    auto ad = Interstitial();
    reachability->Force(false);
    ad->LoadAd();
    Advance(0.5);
    EXPECT_EQ(Take(), Events{"load failed 520"});
    // Only the ad's load is counted; the failed start before it is not.
    EXPECT_EQ(ads->Counters().loadFailures, 1);
}

TEST_F(StandInAdMediationTest, TheFirstStartsFailAsTheProfileSaysThenTheNextOneSucceeds) {
    AdProfile profile = Quick();
    // Attempts 1 and 2 fail with the profile's code, and the third, made by Start() at the end,
    // succeeds.
    profile.start.failFirst = 2;
    profile.start.errorCode = 520;
    Make(profile);
    for (int attempt = 0; attempt < 2; attempt++) {
        ads->Init(kAppKey, std::nullopt);
        Step();
        EXPECT_FALSE(ads->IsStarted());
    }
    EXPECT_EQ(Take(), (Events{"init failed 520", "init failed 520"}));
    Start();
}

TEST_F(StandInAdMediationTest, OfflineNoAdLoadsOrShowsUntilTheConnectionReturns) {
    auto reachability = std::make_shared<platform::NativeReachability>(
        [this](std::function<void()> notification) { runtime.Post(std::move(notification)); });
    reachability->Force(true);
    runtime.SetService<platform::Reachability>(reachability);
    Make();
    Start();

    // Offline during the load's latency: the fill never arrives.
    auto lost = Interstitial();
    lost->LoadAd();
    // The load was accepted while online and the connection drops before the first frame, so the
    // failure has to come from a check made after LoadAd returned.
    reachability->Force(false);
    Advance(0.5);
    EXPECT_EQ(Take(), Events{"load failed 520"});
    EXPECT_FALSE(lost->IsAdReady());
    auto banner = ads->CreateBannerAd("ban1", BannerConfig{});
    banner->SetListener(recorder.Banner());
    reachability->Force(true);
    banner->LoadAd();
    reachability->Force(false);
    Advance(0.5);
    EXPECT_EQ(Take(), Events{"load failed 520"});

    // Loaded before the connection went: not ready, and a show is refused, until it returns.
    reachability->Force(true);
    auto ad = Interstitial();
    LoadNow(*ad);
    reachability->Force(false);
    EXPECT_FALSE(ad->IsAdReady());
    // A refused show must not use up the ad. Once the connection is back, the same fill is ready
    // again and can be shown without another load.
    ad->ShowAd();
    Step();
    EXPECT_EQ(Take(), Events{"display failed 520"});
    EXPECT_FALSE(ads->CurrentShowing());
    reachability->Force(true);
    ASSERT_TRUE(ad->IsAdReady());
    ad->ShowAd();
    Step();
    EXPECT_EQ(Take(), Events{"displayed"});
}

// --- full flows ----------------------------------------------------------------------------

TEST_F(StandInAdMediationTest, AnInterstitialLoadsShowsPlaysForItsDurationAndCloses) {
    AdProfile profile = Quick();
    // A probability of 1 makes the click certain, so the event list below does not depend on the
    // seed.
    profile.interstitial.clickProbability = 1;
    Make(profile);
    Start();
    auto ad = Interstitial();
    ad->LoadAd();
    EXPECT_FALSE(ad->IsAdReady());
    // Stops one frame short of the latency, to show that the fill does not come early.
    Advance(0.5 - kFrame);
    EXPECT_EQ(Take(), Events{});
    Step();
    EXPECT_EQ(Take(), Events{"loaded"});
    ASSERT_TRUE(ad->IsAdReady());

    ad->ShowAd();
    EXPECT_FALSE(ad->IsAdReady()) << "a shown ad is spent";
    EXPECT_EQ(Take(), Events{});
    Step();
    EXPECT_EQ(Take(), Events{"displayed"});
    // The impression is reported when the ad is displayed, not when it closes.
    ASSERT_EQ(impressions.size(), 1u);
    EXPECT_EQ(impressions[0].adUnit, "int1");
    EXPECT_EQ(impressions[0].adFormat, "interstitial");
    EXPECT_EQ(impressions[0].placement, "DefaultInterstitial");
    EXPECT_EQ(impressions[0].revenue, 0.012);
    // Quick() sets no country, so this is the profile's default.
    EXPECT_EQ(impressions[0].country, "US");
    auto showing = ads->CurrentShowing();
    ASSERT_TRUE(showing);
    EXPECT_EQ(showing->format, AdFormat::Interstitial);
    // The play time is counted from ShowAd, not from "displayed": after one frame, 2 - 0.125 =
    // 1.875 s are left.
    EXPECT_NEAR(showing->secondsLeft, 2 - kFrame, 1e-9);

    // These are the other 15 of the 16 frames that make up 2 s. The click has to fall within them,
    // before the close.
    Advance(2 - kFrame);
    EXPECT_EQ(Take(), (Events{"clicked", "closed"}));
    EXPECT_FALSE(ads->CurrentShowing());
    EXPECT_EQ(ads->Counters().Shows(AdFormat::Interstitial), 1);
    EXPECT_EQ(ads->Counters().clicks, 1);
    EXPECT_DOUBLE_EQ(ads->Counters().revenue, 0.012);
    EXPECT_EQ(ads->Counters().loadAttempts, 1);
    EXPECT_EQ(runtime.log().TotalCount(LogSeverity::Error), 0u);
}

TEST_F(StandInAdMediationTest, ARewardedAdRewardsAndClosesInTheProfilesOrder) {
    struct Case {
        bool rewardBeforeClose;
        Events expected;
    };
    // Both events arrive on the same frame, so only their order tells the two settings apart.
    const Case cases[] = {{true, {"rewarded", "closed"}}, {false, {"closed", "rewarded"}}};
    for (const Case& c : cases) {
        AdProfile profile = Quick();
        profile.rewardBeforeClose = c.rewardBeforeClose;
        Make(profile);
        Start();
        auto ad = Rewarded();
        LoadNow(*ad);
        ad->ShowAd("Shop");
        // 23 of the 24 frames that make up 3 s; the Step() below is the last one.
        Advance(3 - kFrame);
        EXPECT_EQ(Take(), Events{"displayed"}) << "plays for its whole duration";
        Step();
        EXPECT_EQ(Take(), c.expected);
        // Impressions pile up across the two rows, so only the newest belongs to this one.
        EXPECT_EQ(impressions.back().placement, "Shop");
        EXPECT_EQ(impressions.back().adFormat, "rewarded_video");
    }
}

TEST_F(StandInAdMediationTest, TheOverlayClosesEarlyWithoutRewardOrClicksTheAdOnScreen) {
    Make();
    Start();
    // With no ad on screen, both overlay calls do nothing and say so by returning false.
    EXPECT_FALSE(ads->CloseCurrent());
    EXPECT_FALSE(ads->ClickCurrent());
    auto ad = Rewarded();
    LoadNow(*ad);
    ad->ShowAd();
    Step();
    // The return values come at once, but the listener hears of the click and the close only on
    // the next frame.
    EXPECT_TRUE(ads->ClickCurrent());
    EXPECT_TRUE(ads->CloseCurrent());
    EXPECT_EQ(Take(), Events{"displayed"});
    Step();
    EXPECT_EQ(Take(), (Events{"clicked", "closed"})) << "closed before its end: no reward";
    // Runs well past the 3 s the ad would have played. An end still scheduled for it must not send
    // a second close or a reward.
    Advance(5);
    EXPECT_EQ(Take(), Events{}) << "the timed end finds the ad gone";

    ad->LoadAd();  // the closed ad loads again at once
    Advance(0.5);
    EXPECT_EQ(Take(), Events{"loaded"});
}

TEST_F(StandInAdMediationTest, ABannerIsDisplayedWhenFirstVisible) {
    Make();
    Start();
    // The two banners stay off screen for different reasons: the first is hidden before it loads,
    // and the second is told not to display on load.
    BannerConfig onLoad;
    BannerConfig later;
    later.displayOnLoad = false;
    auto first = ads->CreateBannerAd("ban1", onLoad);
    auto second = ads->CreateBannerAd("ban2", later);
    first->SetListener(recorder.Banner());
    second->SetListener(recorder.Banner());
    first->HideAd();
    first->LoadAd();
    second->LoadAd();
    Advance(0.5);
    EXPECT_EQ(Take(), (Events{"loaded", "loaded"}));
    EXPECT_FALSE(ads->CurrentBanner());

    second->ShowAd();
    first->ShowAd();
    Step();
    EXPECT_EQ(Take(), (Events{"displayed", "displayed"}));
    ASSERT_TRUE(ads->CurrentBanner());
    EXPECT_EQ(ads->CurrentBanner()->adUnitId, "ban1");
    EXPECT_EQ(impressions.back().placement, "DefaultBanner");

    // Hiding and showing again reuses the same fill, so it gives neither a second "displayed" nor
    // another show in the counter, which stays at one per banner.
    first->HideAd();
    first->ShowAd();
    Step();
    EXPECT_EQ(Take(), Events{}) << "one impression per fill";
    EXPECT_EQ(ads->Counters().Shows(AdFormat::Banner), 2);
}

TEST_F(StandInAdMediationTest, StartsTheAdQualitySdkOnceOnALaterFrame) {
    Make();
    std::vector<std::string> answers;
    platform::AdQualityCallback callback{[&] { answers.push_back("success"); },
                                         [&](AdQualityInitError error, const std::string&) {
                                             answers.push_back(platform::AdQualityInitErrorName(error));
                                         }};
    // The first call is refused for its key, and that does not use up the single start: the second
    // call still succeeds. The third is refused although the second has not been answered yet, and
    // the answers keep the order of the calls.
    ads->StartAdQuality("", callback);
    ads->StartAdQuality(kAppKey, callback);
    ads->StartAdQuality(kAppKey, callback);
    EXPECT_TRUE(answers.empty());
    Advance(1);
    EXPECT_EQ(answers,
              (std::vector<std::string>{"ILLEGAL_APP_KEY", "success", "AD_QUALITY_ALREADY_INITIALIZED"}));
}

// --- determinism, profiles and lifetimes -------------------------------------------------------

// What a run of loads on a half-filling network gives, as "network" or "509" per load.
std::vector<std::string> LoadOutcomes(uint64_t seed) {
    engine::Runtime runtime(seed);
    AdProfile profile;
    profile.start.delaySeconds = 0;
    // With no latency, each load is answered by the one step that follows it, so 24 loads give 24
    // outcomes.
    profile.load.latencySeconds = 0;
    profile.load.fillRate = 0.5;
    profile.networks = {"a", "b", "c"};
    StandInAdMediation ads(runtime, profile);
    ads.Init(kAppKey, std::nullopt);
    runtime.Step(kFrame);
    auto ad = ads.CreateInterstitialAd("int1");
    std::vector<std::string> outcomes;
    platform::InterstitialAdListener listener;
    listener.OnAdLoaded = [&](const AdInfo& info) { outcomes.push_back(info.adNetwork); };
    listener.OnAdLoadFailed = [&](const AdError& error) { outcomes.push_back(std::to_string(error.code)); };
    ad->SetListener(listener);
    for (int i = 0; i < 24; i++) {
        // After a fill this loads an ad that is already loaded, which is allowed and draws a new
        // outcome.
        ad->LoadAd();
        runtime.Step(kFrame);
    }
    return outcomes;
}

TEST(StandInAdMediationSeedTest, TheSameSeedGivesTheSameOutcomes) {
    std::vector<std::string> first = LoadOutcomes(42);
    EXPECT_EQ(first.size(), 24u);
    EXPECT_EQ(first, LoadOutcomes(42));
    // The test compares whole runs and never a recorded list, so a change in how random numbers
    // are drawn need not break it, as long as equal seeds still agree and these two differ.
    EXPECT_NE(first, LoadOutcomes(43));
    // Together with the next check, this makes sure the run held both failures and fills, so equal
    // runs are not equal just because nothing varied.
    EXPECT_NE(std::count(first.begin(), first.end(), "509"), 0);
    EXPECT_NE(std::count(first.begin(), first.end(), "509"), 24);
}

TEST_F(StandInAdMediationTest, TheAlwaysFailProfileFailsEveryLoadAtItsLatency) {
    std::ifstream in(std::string(TAMBER_SOURCE_DIR) + "/assets/services/ads/always-fail.json");
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto profile = AdProfile::Read(text.str(), &error);
    ASSERT_TRUE(profile) << error;
    Make(*profile);
    ads->Init(kAppKey, std::nullopt);
    // The file sets its own start delay, so the test waits for that plus a frame instead of
    // calling Start(), which waits for one frame only.
    Advance(profile->start.delaySeconds + kFrame);
    ASSERT_TRUE(ads->IsStarted());
    Take();
    auto ad = Interstitial();
    // Reload at once on every failure, as the interstitial controller does.
    platform::InterstitialAdListener listener;
    // LoadAd is called from inside the failure callback, so the client must have finished with the
    // failed load before it notifies. The ad is captured by reference; a copied pointer stored in
    // its own listener would keep the ad alive forever.
    listener.OnAdLoadFailed = [&](const AdError& e) {
        recorder.Add("load failed " + std::to_string(e.code));
        ad->LoadAd();
    };
    ad->SetListener(listener);
    ad->LoadAd();
    Advance(10);
    Events failures = Take();
    // About one failure a second is expected over 10 s; a client that ignored the latency could
    // give one per frame, which is 80.
    EXPECT_GE(failures.size(), 9u);
    EXPECT_LE(failures.size(), 10u) << "paced by the latency, not once a frame";
    for (const auto& failure : failures) EXPECT_EQ(failure, "load failed 509");
    // The last failure has already asked for another load that is still waiting, so the two
    // numbers match only if attempts and failures are counted at the same moment.
    EXPECT_EQ(ads->Counters().loadFailures, ads->Counters().loadAttempts);

    bool adQualityFailed = false;
    // No success callback is given, since this profile makes the start fail.
    ads->StartAdQuality(kAppKey,
                        {nullptr, [&](AdQualityInitError, const std::string&) { adQualityFailed = true; }});
    Advance(1);
    EXPECT_TRUE(adQualityFailed);
}

TEST_F(StandInAdMediationTest, InjectedFailuresComeFirstThenEveryNthRequestFails) {
    AdProfile profile = Quick();
    profile.load.latencySeconds = 0;
    profile.load.failNext = {626, 520};
    profile.load.failEvery = 3;
    Make(profile);
    Start();
    auto ad = Interstitial();
    // Requests 1 and 2 use up the injected codes, but they count towards failEvery too. So request
    // 3 fails with 509, 4 and 5 load, and 6 fails again.
    for (int i = 0; i < 6; i++) {
        ad->LoadAd();
        Step();
    }
    EXPECT_EQ(Take(), (Events{"load failed 626", "load failed 520", "load failed 509", "loaded", "loaded",
                              "load failed 509"}));
}

TEST_F(StandInAdMediationTest, ALoadedAdExpires) {
    AdProfile profile = Quick();
    profile.load.expirySeconds = 10;
    Make(profile);
    Start();
    auto ad = Interstitial();
    LoadNow(*ad);
    // Exactly 80 frames after the fill, so an ad is already expired when its age equals the limit.
    // A show then gets 628, the same code as for an ad that was never loaded.
    Advance(10);
    EXPECT_FALSE(ad->IsAdReady());
    ad->ShowAd();
    Step();
    EXPECT_EQ(Take(), Events{"display failed 628"});
}

TEST_F(StandInAdMediationTest, DestroyedAdsAndADroppedClientSendNothingMore) {
    Make();
    Start();
    auto shown = Interstitial("int1");
    auto loading = Rewarded("rew1");
    LoadNow(*shown);
    shown->ShowAd();
    loading->LoadAd();
    // Destroyed before any frame has passed, so the queued "displayed" must be dropped. The only
    // event left is the other ad's "loaded".
    shown->DestroyAd();
    EXPECT_FALSE(ads->CurrentShowing());
    Advance(1);
    EXPECT_EQ(Take(), Events{"loaded"});

    // Leaves a load pending when the client goes away. The runtime keeps stepping, and the ad
    // handle outlives the client and must still answer that it is not ready.
    loading->LoadAd();
    ads.reset();
    Advance(1);  // must not touch the dropped client
    EXPECT_EQ(Take(), Events{});
    EXPECT_FALSE(loading->IsAdReady());
}

// --- the native host's reachability and app close ----------------------------------------------

class StandInAdMediationHostTest : public ::testing::Test {
protected:
    engine::Runtime runtime;
    // The process id and the fixture's address keep the directories of tests running at the same
    // time apart.
    std::filesystem::path net = std::filesystem::temp_directory_path() /
                                ("tamber-net-" + std::to_string(getpid()) + "-" +
                                 std::to_string(reinterpret_cast<uintptr_t>(this)));

    // Imitates the layout of Linux's /sys/class/net, with one directory per interface. Both start
    // without being up, so each test has to raise what it needs.
    void SetUp() override {
        Interface("lo", "unknown", "0x9");
        Interface("eth0", "down", "0x1003");
    }
    void TearDown() override { std::filesystem::remove_all(net); }
    void Interface(const std::string& name, const std::string& state, const std::string& flags) {
        std::filesystem::create_directories(net / name);
        // Both streams are temporaries that close at the end of their statements, so a Poll right
        // afterwards reads the complete files. Writing an interface again replaces its old state.
        std::ofstream(net / name / "operstate") << state << "\n";
        std::ofstream(net / name / "flags") << flags << "\n";
    }
};

TEST_F(StandInAdMediationHostTest, ReachableWhileAnInterfaceOtherThanLoopbackIsUpOrWhenForced) {
    platform::NativeReachability reachability(
        [this](std::function<void()> notification) { runtime.Post(std::move(notification)); }, net.string());
    std::vector<bool> heard;
    reachability.AddChangedListener([&](bool reachable) { heard.push_back(reachable); });
    Interface("lo", "up", "0x9");
    reachability.Poll();
    EXPECT_FALSE(reachability.IsReachable()) << "loopback does not count";

    Interface("eth0", "up", "0x1003");
    EXPECT_FALSE(reachability.IsReachable()) << "the interfaces are read when polled";
    reachability.Poll();
    EXPECT_TRUE(reachability.IsReachable());
    // A second poll that finds no change must not queue another notice: the listener hears a
    // single true.
    reachability.Poll();
    EXPECT_TRUE(heard.empty()) << "told on a later frame";
    runtime.Step(kFrame);
    EXPECT_EQ(heard, std::vector<bool>{true});

    reachability.Force(false);
    EXPECT_FALSE(reachability.IsReachable());
    // Clearing the forced value goes back to the interfaces, where eth0 is still up. Both changes
    // are then delivered in order on one frame, false before true.
    reachability.Force(std::nullopt);
    runtime.Step(kFrame);
    EXPECT_EQ(heard, (std::vector<bool>{true, false, true}));

    // A directory that does not exist counts as unreachable and is not an error. No function for
    // posting notices is given, as this object has no listeners.
    platform::NativeReachability missing(nullptr, (net / "absent").string());
    EXPECT_FALSE(missing.IsReachable());
}

TEST_F(StandInAdMediationHostTest, AppCloseIsRecordedForTheRunLoopWithTheFirstReason) {
    platform::NativeAppLifecycle lifecycle;
    EXPECT_FALSE(lifecycle.CloseRequested());
    lifecycle.CloseApp("no internet connection");
    // Closing only records the request and returns, so a second call is possible; it must not
    // replace the first reason.
    lifecycle.CloseApp("later");
    EXPECT_TRUE(lifecycle.CloseRequested());
    EXPECT_EQ(lifecycle.Reason(), "no internet connection");
    EXPECT_EQ(lifecycle.Message(), "tamber: the app closed itself: no internet connection");
    EXPECT_NE(lifecycle.ExitStatus(), 0);
}

}  // namespace
