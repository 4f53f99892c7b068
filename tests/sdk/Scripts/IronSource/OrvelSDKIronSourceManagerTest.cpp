// The ads facade: one per process, the ad-quality start, the mediation start with consent and
// user id, and what a successful or failed start leads to.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/RuntimeApi.h"
#include "game/interface/RewardedAds.h"
#include "platform/CryptoRandom.h"
#include "platform/MemoryStorage.h"
#include "platform/scripted/ScriptedAdMediation.h"
#include "platform/scripted/ScriptedReachability.h"
#include "sdk/InternetManager.h"
#include "sdk/Scripts/Ads/AdsManager.h"
#include "sdk/Scripts/IronSource/AdUnitManager.h"
#include "sdk/Scripts/IronSource/OrvelSDKIronSourceManager.h"

namespace {

using Lines = std::vector<std::string>;

constexpr float kDt = 0.25f;
const std::string kTag = "[OrvelSDK:OrvelSDKIronSourceManager] ";

/// One app run over a device storage that may outlive it: the SDK object with the facade, its
/// controllers, the policy and the ad unit manager wired to the controllers.
struct App {
    using AdQualityFailure = std::optional<std::pair<platform::AdQualityInitError, std::string>>;

    // The device storage is passed in so that two runs can share it; by default a run gets its
    // own, which acts as a fresh install. The ad-quality failure is set before the facade is
    // added, because the ad-quality start does not wait for Initialize.
    explicit App(
        std::shared_ptr<platform::MemoryStorage> device = std::make_shared<platform::MemoryStorage>(),
        bool directedForChildren = false, AdQualityFailure adQualityFailure = std::nullopt)
        : storage(std::move(device)) {
        mediation->adQualityFailure = std::move(adQualityFailure);
        rt.SetService<platform::KeyValueStorage>(storage);
        rt.SetService<platform::AdMediation>(mediation);
        rt.SetService<platform::CryptoRandom>(std::make_shared<platform::SeededCryptoRandom>(11));
        rt.RegisterScene(0, "Loading", [](engine::Runtime&) {});
        rt.RegisterScene(1, "Game", [](engine::Runtime&) {});
        rt.LoadSceneNow(0);
        rt.BeginBuild();
        engine::GameObject& sdk = rt.CreateObject("OrvelSDK");
        facade = &sdk.AddComponent<OrvelSDKIronSourceManager>();
        // The two keys differ, so a start with the other platform's key would show in the recorded
        // calls.
        facade->androidAppKey = "tamberkey";
        facade->iosAppKey = "ioskey";
        facade->isDirectedForChildren = directedForChildren;
        facade->InterstitialManager = &sdk.AddComponent<IronSourceInterstitialManager>();
        facade->RewardedManager = &sdk.AddComponent<IronSourceRewardedManager>();
        facade->BannerManager = &sdk.AddComponent<IronSourceBannerManager>();
        sdk.AddComponent<OrvelSDK::Ads::AdsManager>();
        units = &sdk.AddComponent<AdUnitManager>();
        // Both platforms get the same ids, so the tests do not depend on which list is read.
        units->interstitialAdUnitIdAndroid = units->interstitialAdUnitIdIos = {"int0"};
        units->rewardedAdUnitIdAndroid = units->rewardedAdUnitIdIos = {"rw0"};
        units->bannerAdUnitIdAndroid = units->bannerAdUnitIdIos = {"bn0"};
        // The three callbacks hand the creation of ad objects to the controllers. They capture
        // this and look up the facade when called, so the App has to stay where it was built.
        units->InitializeInterstitial = [this](const std::string& id) {
            return facade->InterstitialManager->InitializeInterstitial(id);
        };
        units->InitializeRewarded = [this](const std::string& id) {
            return facade->RewardedManager->InitializeRewarded(id);
        };
        units->InitializeBanner = [this](const std::string& id) {
            return facade->BannerManager->InitializeBanner(id);
        };
        rt.EndBuild();
    }

    /// The facade's log lines, as "<operation>: <message>".
    Lines FacadeLines() {
        // Reads without clearing, so the result covers the run so far and back() is the facade's
        // latest line.
        Lines out;
        for (const auto& line : rt.log().Lines())
            if (line.text.rfind(kTag, 0) == 0) out.push_back(line.text.substr(kTag.size()));
        return out;
    }
    // Looks at the written value, which need not have been flushed yet; FindCommitted tells
    // whether it was.
    bool HasUserId() const { return storage->Find(u"UserID") != nullptr; }

    engine::Runtime rt;
    std::shared_ptr<platform::MemoryStorage> storage;
    std::shared_ptr<platform::ScriptedAdMediation> mediation =
        std::make_shared<platform::ScriptedAdMediation>();
    OrvelSDKIronSourceManager* facade = nullptr;
    AdUnitManager* units = nullptr;
};

// Consent and the child flag are separate inputs: the third case is directed at children and still
// sends consent and a user id.
TEST(OrvelSDKIronSourceManagerTest, InitializeConfiguresTheClientInOrderAndSendsAUserIdOnlyWithConsent) {
    struct Case {
        const char* name;
        bool consent;
        bool directed;
    };
    const Case cases[] = {
        {"consent", true, false}, {"no consent", false, false}, {"directed at children", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        App app(std::make_shared<platform::MemoryStorage>(), c.directed);
        app.facade->Initialize(c.consent);
        const std::string directed = c.directed ? "true" : "false";
        const std::string consent = c.consent ? "true" : "false";
        // The child flag and the consent have to reach the client before Init, so the whole list
        // is compared, order included.
        EXPECT_EQ(app.mediation->calls, (Lines{"StartAdQuality(tamberkey)", "SetTrackNetworkState(true)",
                                               "SetMetaData(is_child_directed, " + directed + ")",
                                               "SetConsent(" + consent + ")", "Init(tamberkey)"}));
        // Consent is logged as true or false, the other two flags as True or False; the lines are
        // compared whole, so the letter case counts.
        EXPECT_EQ(app.FacadeLines(),
                  (Lines{"Initialize: Initializing IronSource SDK...",
                         "InitializeIronSource: Tracking network state: True",
                         std::string("InitializeIronSource: Directed for children: ") +
                             (c.directed ? "True" : "False"),
                         "SetConsent: IronSource consent set to " + consent,
                         "InitializeIronSource: Android app key: tamberkey",
                         "InitializeIronSource: Initiating ironSource SDK with appKey: tamberkey"}));
        ASSERT_EQ(app.mediation->inits.size(), 1u);
        EXPECT_TRUE(app.mediation->inits[0].formats.empty());
        EXPECT_EQ(app.facade->appKey, "tamberkey");
        // Without consent no user id is read, created or sent.
        EXPECT_EQ(app.mediation->inits[0].userId.has_value(), c.consent);
        EXPECT_EQ(app.HasUserId(), c.consent);
    }
}

TEST(OrvelSDKIronSourceManagerTest, TheUserIdIsCreatedOnceSavedAtOnceAndSentAgainNextRun) {
    auto device = std::make_shared<platform::MemoryStorage>();
    std::string first;
    {
        // The block ends the first run: its App is destroyed while device keeps the storage for
        // the next one.
        App run(device);
        run.facade->Initialize(true);
        first = run.mediation->inits.at(0).userId.value();
        EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{64}")));
        ASSERT_TRUE(device->FindCommitted(u"UserID"));  // flushed, not only written
    }
    App next(device);
    next.facade->Initialize(true);
    EXPECT_EQ(next.mediation->inits.at(0).userId, first);
    EXPECT_EQ(next.facade->GetUserID(), first);
}

TEST(OrvelSDKIronSourceManagerTest, ASuccessfulStartCreatesTheThreeAdObjectsOnceAndServesTheGame) {
    App app;
    app.facade->Initialize(true);
    // The scene changes while the start is still unanswered, so the outcome has to find the same
    // facade, controllers and unit manager afterwards.
    app.rt.LoadSceneNow(1);  // the facade, its controllers and the ad objects' owner survive
    app.rt.Step(kDt);        // started: the ad objects are created and load
    app.rt.Advance(1, kDt);
    EXPECT_EQ(app.FacadeLines().back(), "OnInitSuccess: IronSource initialization successful");
    EXPECT_EQ(app.mediation->interstitials.size(), 1u);
    EXPECT_EQ(app.mediation->rewardeds.size(), 1u);
    EXPECT_EQ(app.mediation->banners.size(), 1u);
    // The unit manager holds the very object the client created, not another one with the same id.
    EXPECT_EQ(app.units->rewarded, app.mediation->rewardeds[0]);

    int granted = 0;
    // The game asks through the static interface, without a reference to the facade. The ad has
    // loaded during the second above, and one more frame brings the reward.
    Tamber::RewardedAds::Request("juggle_rw", [&granted] { granted++; });
    app.rt.Step(kDt);
    EXPECT_EQ(granted, 1);
}

// Online, a refused start is asked again after 2, 4, 8 ... seconds; once it succeeds the ad
// objects are made, once, and nothing is asked again.
TEST(OrvelSDKIronSourceManagerTest, AFailedStartIsAnErrorAndIsRetriedAfterAGrowingDelayUntilItSucceeds) {
    App app;
    std::vector<bool> outcomes;
    app.facade->OnInitOutcome.Add([&outcomes](bool started) { outcomes.push_back(started); });
    // Stays in force until it is reset, so the retries fail as well.
    app.mediation->initFailure = platform::AdError{520, "no internet"};
    app.facade->Initialize(false);
    app.rt.Advance(1, kDt);
    ASSERT_TRUE(
        app.rt.log().Contains(engine::LogSeverity::Error,
                              kTag + "OnInitFailed: IronSource initialization failed: 520 - no internet"));
    EXPECT_FALSE(app.facade->isStarted);
    EXPECT_TRUE(app.mediation->rewardeds.empty());
    EXPECT_FALSE(app.units->rewarded);

    std::vector<double> startTimes;
    // Stepping frame by frame gives each new entry in inits the time of its start. The retries
    // come at about 2.25 s and 6.5 s; the failure told near 6.75 s puts the next one near 14.75 s,
    // beyond the 14 s limit.
    while (app.rt.time.time < 14) {
        size_t before = app.mediation->inits.size();
        app.rt.Step(kDt);
        if (app.mediation->inits.size() > before) startTimes.push_back(app.rt.time.time);
    }
    // Each failure is told a frame after its start; the retries follow it by 2, then 4 s.
    ASSERT_EQ(startTimes.size(), 2u);
    // The tolerance of 0.3 s allows a little more than one frame.
    EXPECT_NEAR(startTimes[0], 0.25 + 2, 0.3);
    EXPECT_NEAR(startTimes[1] - startTimes[0], 0.25 + 4, 0.3);
    EXPECT_EQ(outcomes, (std::vector<bool>{false, false, false}));

    app.mediation->initFailure.reset();
    // Runs from 14 s to about 24 s, past the retry due near 14.75 s, which is the fourth start.
    app.rt.Advance(10, kDt);
    EXPECT_EQ(app.mediation->inits.size(), 4u);
    EXPECT_TRUE(app.facade->isStarted);
    EXPECT_EQ(outcomes.back(), true);
    EXPECT_EQ(app.mediation->rewardeds.size(), 1u);
    EXPECT_EQ(app.units->rewarded, app.mediation->rewardeds[0]);
    EXPECT_FALSE(app.mediation->inits.back().userId);  // still without consent
    // Two minutes are far longer than the last delay of 8 s, so a retry still pending would show.
    app.rt.Advance(120, kDt);
    EXPECT_EQ(app.mediation->inits.size(), 4u);
    EXPECT_EQ(app.mediation->rewardeds.size(), 1u);
}

// Offline, the retry waits for the watchdog to see the connection back, however long that takes.
TEST(OrvelSDKIronSourceManagerTest, AStartFailedOfflineIsRetriedWhenTheWatchdogSeesTheConnection) {
    App app;
    auto reachability = std::make_shared<platform::ScriptedReachability>();
    app.rt.SetService<platform::Reachability>(reachability);
    app.rt.BeginBuild();
    auto& watchdog = app.rt.CreateObject("InternetManager").AddComponent<Orvel::SDK::InternetManager>();
    // A check each second with no grace period lets the watchdog notice a change within the 2 s
    // given below.
    watchdog.checkInterval = 1;
    watchdog.useGracePeriod = false;
    app.rt.EndBuild();
    // The connection is gone before the start, so its failure counts as an offline one.
    reachability->SetReachable(false);
    app.mediation->initFailure = platform::AdError{520, "no internet"};
    app.facade->Initialize(true);
    // Delays of 2, 4, 8 ... seconds would have brought several more starts in 300 s; offline there
    // is none.
    app.rt.Advance(300, kDt);
    EXPECT_EQ(app.mediation->inits.size(), 1u);
    EXPECT_EQ(app.FacadeLines().back(),
              "ScheduleStartRetry: Waiting for internet connection to initialize IronSource SDK...");

    app.mediation->initFailure.reset();
    reachability->SetReachable(true);
    app.rt.Advance(2, kDt);
    EXPECT_EQ(app.mediation->inits.size(), 2u);
    // The consent given to Initialize holds for the retry as well, so the user id is sent.
    EXPECT_TRUE(app.mediation->inits.back().userId);
    EXPECT_TRUE(app.facade->isStarted);
    EXPECT_EQ(app.mediation->rewardeds.size(), 1u);
    // No listener is left on the watchdog, so a later change of connection cannot trigger another
    // start through it.
    EXPECT_EQ(watchdog.OnConnectionStatusChanged.ListenerCount(), 0u);
}

TEST(OrvelSDKIronSourceManagerTest, ASecondFacadeDestroysItselfAtOnceAndStartsNothing) {
    App app;
    // Added outside a build, so it wakes at once and is already destroyed on the next line. The
    // reference is read before a frame runs and not used afterwards.
    auto& second = app.rt.CreateObject("OrvelSDK (2)").AddComponent<OrvelSDKIronSourceManager>();
    EXPECT_TRUE(second.gameObject().IsDestroyed());
    EXPECT_EQ(OrvelSDKIronSourceManager::Instance(), app.facade);
    app.rt.Step(kDt);
    app.rt.LoadSceneNow(1);
    EXPECT_EQ(OrvelSDKIronSourceManager::Instance(), app.facade);
    // The end of the duplicate must not take the game's rewarded interface away from the first
    // facade.
    EXPECT_TRUE(Tamber::RewardedAds::Installed());
    EXPECT_EQ(app.mediation->calls, Lines{"StartAdQuality(tamberkey)"});
}

TEST(OrvelSDKIronSourceManagerTest, PauseAndResumeReachTheClient) {
    App app;
    // A queued pause is delivered by a frame, hence a step after each. Initialize is not called
    // here: pause and resume are passed on even before the mediation start.
    app.rt.QueuePause(true);
    app.rt.Step(kDt);
    app.rt.QueuePause(false);
    app.rt.Step(kDt);
    EXPECT_EQ(app.mediation->calls,
              (Lines{"StartAdQuality(tamberkey)", "SetPauseGame(true)", "SetPauseGame(false)"}));
}

TEST(OrvelSDKIronSourceManagerTest, TheAdQualityOutcomeGoesToThePlatformLogWithoutTheSdkTag) {
    struct Case {
        std::optional<std::pair<platform::AdQualityInitError, std::string>> failure;
        std::string line;
    };
    const Case cases[] = {
        {std::nullopt, "IronSource AdQuality SDK initialized successfully"},
        {std::make_pair(platform::AdQualityInitError::IllegalAppKey, std::string("bad key")),
         "IronSource AdQuality SDK initialization failed: ILLEGAL_APP_KEY - bad key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        App app(std::make_shared<platform::MemoryStorage>(), false, c.failure);
        // Drops what the setup logged, so the outcome, which arrives in the first frame, is the
        // only line left.
        app.rt.log().Clear();
        app.rt.Step(kDt);
        ASSERT_EQ(app.rt.log().Lines().size(), 1u);
        // A failed ad-quality start is logged as information, unlike a failed mediation start,
        // which is an error.
        EXPECT_EQ(app.rt.log().Lines()[0].severity, engine::LogSeverity::Info);
        EXPECT_EQ(app.rt.log().Lines()[0].text, c.line);
    }
}

}  // namespace
