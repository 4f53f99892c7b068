/*
 * Drives the whole SDK start-up, from consent decision to final event, against scripted services,
 * and checks the order of log lines, the calls each service received and how the sequence ends.
 * The fixture builds one scene in its constructor but steps no frame there, so a test first
 * changes services, fields or listeners and then calls Frames to let the chain run. Results come
 * back through shared state: the captured log lines, the finished counter, the manager's public
 * fields and the call records of the scripted services. Longer waits, such as the retry delays,
 * are covered by advancing game time rather than by real waiting.
 */
#include "sdk/Scripts/Tracking/OrvelTrackingManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "platform/CryptoRandom.h"
#include "platform/MemoryStorage.h"
#include "platform/scripted/ScriptedAdMediation.h"
#include "platform/scripted/ScriptedAdvertisingId.h"
#include "platform/scripted/ScriptedAnalytics.h"
#include "platform/scripted/ScriptedAttribution.h"
#include "platform/scripted/ScriptedConsentService.h"
#include "platform/scripted/ScriptedSocialSdk.h"

namespace {

using engine::LogSeverity;

// Tests wrap this in std::string before adding text, because two C string pointers cannot be
// added. The trailing space is part of the match, since Logged and Count compare whole lines.
constexpr const char* kTag = "[OrvelSDK:OrvelTrackingManager] ";

// The whole start-up as a scene holds it, over scripted services.
class OrvelTrackingManagerTest : public ::testing::Test {
protected:
    // The default member initialisers have already created the scripted services when this body
    // runs, so the runtime shares the same objects that tests later script and inspect.
    OrvelTrackingManagerTest() {
        rt.SetService<platform::ConsentService>(consent);
        rt.SetService<platform::Analytics>(analytics);
        rt.SetService<platform::AdMediation>(mediation);
        rt.SetService<platform::SocialSdk>(social);
        rt.SetService<platform::Attribution>(attribution);
        rt.SetService<platform::AdvertisingId>(adId);
        // Storage lives in memory and the random source has a fixed seed, so every test starts
        // from a fresh store and repeats the same way.
        rt.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
        rt.SetService<platform::CryptoRandom>(std::make_shared<platform::SeededCryptoRandom>(3));
        // The sink stamps each line with the game time at which it was written; the retry test
        // measures its delays from these stamps.
        rt.log().AddSink([this](const engine::LogLine& line) { lines.push_back({line.text, rt.time.time}); });

        // The components are wired to each other between BeginBuild and EndBuild. Nothing has been
        // stepped when the constructor returns, which is why a test can still null a reference or
        // clear the token and have the manager's Start see the change.
        rt.BeginBuild();
        facade = &rt.CreateObject("IronSource").AddComponent<OrvelSDKIronSourceManager>();
        facade->androidAppKey = "app-key";
        engine::GameObject& sdk = rt.CreateObject("Tracking");
        ump = &sdk.AddComponent<OrvelUmpPrivacyManager>();
        auto& analyticsInit = sdk.AddComponent<OrvelSDKGameAnalyticsSDKInitializer>();
        auto& facebookInit = sdk.AddComponent<OrvelSDKFacebookSDKInitializer>();
        adjustInit = &sdk.AddComponent<OrvelSDKAdjustInitializer>();
        adjustInit->appToken = "abcdef123456";
        manager = &sdk.AddComponent<OrvelTrackingManager>();
        manager->umpPrivacyManager = ump;
        manager->gameAnalyticsSDKInitializer = &analyticsInit;
        manager->facebookSDKInitializer = &facebookInit;
        manager->ironSourceManager = facade;
        manager->adjustInitializer = adjustInit;
        // This listener is added before any listener of a test, and the retry tests rely on that:
        // theirs read finished after it has been raised for the current call.
        manager->OnFinished.Add([this] { finished++; });
        rt.EndBuild();
    }

    // The default of 8 steps of 0.1 gives 0.8 seconds of game time. That is enough for the consent
    // answer and the later ad mediation answer, yet shorter than the first retry delay of 2
    // seconds, so no retry runs inside one default call.
    void Frames(int n = 8) {
        for (int i = 0; i < n; i++) rt.Step(0.1f);
    }
    // Matches the whole text and ignores severity. Tests that care about severity ask
    // rt.log().Contains instead.
    bool Logged(const std::string& text) const {
        return std::any_of(lines.begin(), lines.end(), [&](const Line& l) { return l.text == text; });
    }
    // Used where a line must appear an exact number of times, for example once per attempt.
    int Count(const std::string& text) const {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const Line& l) { return l.text == text; }));
    }
    /// True when the lines appear in this order (others may stand between them).
    bool LoggedInOrder(const std::vector<std::string>& expected) const {
        // One pass with a cursor into the expected list, which moves on only when the current line
        // matches. For expected A, B the log A, X, B takes next from 0 to 1 to 2 and passes, while
        // B, A stops at 1 and fails. A text listed twice needs two separate lines, and an empty
        // list always passes.
        size_t next = 0;
        for (const Line& l : lines)
            if (next < expected.size() && l.text == expected[next]) next++;
        return next == expected.size();
    }

    // A log text with the game time, in seconds, at which the sink received it.
    struct Line {
        std::string text;
        double gameTime;
    };
    engine::Runtime rt;
    // Shared pointers let the fixture keep a handle on each service after giving it to the
    // runtime: tests set answers before the frames run and read the recorded calls afterwards.
    std::shared_ptr<platform::ScriptedConsentService> consent = std::make_shared<platform::ScriptedConsentService>();
    std::shared_ptr<platform::ScriptedAnalytics> analytics = std::make_shared<platform::ScriptedAnalytics>();
    std::shared_ptr<platform::ScriptedAdMediation> mediation = std::make_shared<platform::ScriptedAdMediation>();
    std::shared_ptr<platform::ScriptedSocialSdk> social = std::make_shared<platform::ScriptedSocialSdk>();
    std::shared_ptr<platform::ScriptedAttribution> attribution = std::make_shared<platform::ScriptedAttribution>();
    std::shared_ptr<platform::ScriptedAdvertisingId> adId = std::make_shared<platform::ScriptedAdvertisingId>();
    // These raw pointers refer to components that live in the runtime's scene. After a test
    // destroys the facade's object, the facade pointer must not be used again.
    OrvelSDKIronSourceManager* facade = nullptr;
    OrvelUmpPrivacyManager* ump = nullptr;
    OrvelSDKAdjustInitializer* adjustInit = nullptr;
    OrvelTrackingManager* manager = nullptr;
    std::vector<Line> lines;
    // Counts how often OnFinished was raised. One means a single normal end; the retry tests
    // expect two, because the first end is broken by a throwing listener.
    int finished = 0;
};

// The happy path. Analytics starts before the advertising ID is read, the other SDKs follow, and
// the closing success lines come only after the ad mediation service has answered.
TEST_F(OrvelTrackingManagerTest, ConsentStartsEveryServiceOnceInOrderAndFinishes) {
    Frames();

    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(manager->isInitialized);
    EXPECT_TRUE(LoggedInOrder({
        std::string(kTag) + "Start: Listening for Android consent",
        std::string(kTag) + "Start: Initializing Tracking for Android",
        std::string(kTag) + "HandleUserInteractedWithPrivacy: Privacy Accepted: True",
        std::string(kTag) + "InitializeTracking: Initializing Tracking...",
        "[OrvelSDK:GameAnalytics] GameAnalyticsSDKInitializer Initialize",
        std::string(kTag) + "InitializeGameAnalytics: Game Analytics initialized.",
        std::string(kTag) + "InitializeTracking: Advertising ID: " + *adId->id,
        std::string(kTag) + "InitializeTrackingSDKs: Initializing Tracking SDKs...",
        std::string(kTag) + "InitializeIronSource: Initializing IronSource SDK...",
        std::string(kTag) + "InitializeFacebookSDK: Initializing Facebook SDK...",
        std::string(kTag) + "InitializeFacebookSDK: Facebook SDK initialized successfully.",
        "Facebook SDK initialized successfully.",
        std::string(kTag) + "InitializeAdjust: Initializing Adjust SDK...",
        std::string(kTag) + "InitializeAdjust: Adjust SDK initialized successfully.",
        "Adjust SDK initialized successfully.",
        // The ad mediation start answers on a later frame; the sequence ends with its success.
        "[OrvelSDK:OrvelSDKIronSourceManager] OnInitSuccess: IronSource initialization successful",
        std::string(kTag) + "InitializeIronSource: IronSource SDK initialized successfully.",
        std::string(kTag) + "InitializeTrackingSDKs: Tracking SDKs initialized successfully.",
        std::string(kTag) + "OnInitialized: SDKs initialized successfully.",
    }));
    EXPECT_TRUE(Logged("Initialized the Facebook SDK"));
    EXPECT_TRUE(manager->failedSteps.empty());
    // Comparing the entire call list, not just searching it, also proves that the service was
    // started once and asked for nothing else.
    EXPECT_EQ(analytics->calls, std::vector<std::string>{"Initialize"});
    ASSERT_EQ(mediation->inits.size(), 1u);
    EXPECT_EQ(mediation->consent, true);
    // A user id accompanies the start when consent was given; the consent error test checks that
    // it is absent otherwise.
    EXPECT_TRUE(mediation->inits[0].userId);
    EXPECT_EQ(std::count(social->calls.begin(), social->calls.end(), "Init"), 1);
    EXPECT_EQ(attribution->calls, std::vector<std::string>{"Start"});
    // No routine is left running, so neither a retry nor a wait is still pending after the end.
    EXPECT_EQ(rt.RoutineCount(), 0u);
}

// An error while updating consent counts as a refusal, not as a stop: the chain runs to its end,
// but the advertising ID is never asked for and ad mediation starts with consent false and no user
// id.
TEST_F(OrvelTrackingManagerTest, ConsentErrorStartsTheChainWithoutConsentOrAdvertisingId) {
    consent->updateError = platform::ConsentError{7, "offline"};
    Frames();

    EXPECT_TRUE(rt.log().Contains(LogSeverity::Error, "OrvelSDK Error updating consent information: offline"));
    EXPECT_TRUE(Logged(std::string(kTag) + "HandleUserInteractedWithPrivacy: Privacy Accepted: False"));
    EXPECT_TRUE(rt.log().Contains(LogSeverity::Warning, std::string(kTag) +
                                  "InitializeTracking: Consent not accepted or Advertising ID unavailable."));
    // An empty call list shows that the ID was not even requested, which is stronger than finding
    // it missing from the log.
    EXPECT_TRUE(adId->calls.empty());
    EXPECT_EQ(mediation->consent, false);
    ASSERT_EQ(mediation->inits.size(), 1u);
    EXPECT_FALSE(mediation->inits[0].userId);
    EXPECT_EQ(analytics->calls, std::vector<std::string>{"Initialize"});
    EXPECT_EQ(attribution->calls, std::vector<std::string>{"Start"});
    EXPECT_EQ(finished, 1);
}

// One way the advertising ID read can turn out, with the line and severity that the manager must
// log for it.
struct AdvertisingIdCase {
    const char* name;
    std::optional<std::string> id;
    std::string failure;
    std::string expectedLine;  // after the class tag
    LogSeverity severity;
};

// Name the cases in test listings instead of their bytes.
void PrintTo(const AdvertisingIdCase& c, std::ostream* os) { *os << c.name; }

// Inherits the full scene fixture and adds the parameter, so each case gets its own runtime and
// services.
class OrvelTrackingManagerAdvertisingIdTest : public OrvelTrackingManagerTest,
                                              public ::testing::WithParamInterface<AdvertisingIdCase> {};

TEST_P(OrvelTrackingManagerAdvertisingIdTest, TheIdIsLoggedOnlyWhenThereIsOneAndTheChainGoesOnEither) {
    const AdvertisingIdCase& c = GetParam();
    // The fixture constructor has already registered this service, so the case is scripted on the
    // shared object before the first frame.
    adId->id = c.id;
    adId->failure = c.failure;
    Frames();

    EXPECT_TRUE(rt.log().Contains(c.severity, std::string(kTag) + "InitializeTracking: " + c.expectedLine));
    // A failed read produces two lines: an error with the cause from the utility, and the
    // manager's general warning checked above. Cases without a failure skip this check.
    if (!c.failure.empty()) {
        EXPECT_TRUE(rt.log().Contains(LogSeverity::Error,
                                      "[OrvelSDK:Utils] GetAndroidAdID: Failed to retrieve Android advertising ID: " +
                                          c.failure));
    }
    EXPECT_EQ(finished, 1);
}

// Shared by three cases: an empty ID, a missing ID and a failed read all lead the manager to the
// same warning, so an empty string is treated like no ID at all.
const char* const kNoIdWarning = "Consent not accepted or Advertising ID unavailable.";
// ReadFails carries an ID as well as a failure, to show that the failure wins and the ID never
// reaches the log line.
INSTANTIATE_TEST_SUITE_P(
    Reads, OrvelTrackingManagerAdvertisingIdTest,
    ::testing::Values(AdvertisingIdCase{"Present", std::string("38400000-8cf0-11bd-b23e-10b96e40000d"), "",
                                        "Advertising ID: 38400000-8cf0-11bd-b23e-10b96e40000d",
                                        LogSeverity::Info},
                      AdvertisingIdCase{"Empty", std::string(), "", kNoIdWarning, LogSeverity::Warning},
                      AdvertisingIdCase{"Missing", std::nullopt, "", kNoIdWarning, LogSeverity::Warning},
                      AdvertisingIdCase{"ReadFails", std::string("unused"), "play services missing",
                                        kNoIdWarning, LogSeverity::Warning}),
    [](const ::testing::TestParamInfo<AdvertisingIdCase>& test) { return std::string(test.param.name); });

// A failure that escapes the sequence (here a listener of OnFinished) starts the retry routine;
// the ad mediation step keeps failing because no facade exists.
TEST_F(OrvelTrackingManagerTest, RetriesWaitTwoToTheNSecondsAndEndAfterTheTenthAttempt) {
    // Clearing the reference is not enough, because Start searches the scene for a facade when
    // none is set. Destroying the object makes that search fail too.
    manager->ironSourceManager = nullptr;
    rt.Destroy(facade->gameObject());
    // Throws on the first end only. When the sequence ends again after the last attempt, finished
    // is 2 and the listener stays quiet, so the second end goes through undisturbed.
    manager->OnFinished.Add([this] {
        if (finished == 1) throw std::runtime_error("listener broke");
    });
    // Checks the starting point first: the facade is missing, the listener has thrown, and no
    // retry has yet fired. The ASSERT forms stop the test here, since the timing below would mean
    // nothing otherwise.
    Frames();
    ASSERT_TRUE(rt.log().Contains(LogSeverity::Error, std::string(kTag) + "Start: IronSource SDK not found in the scene."));
    ASSERT_TRUE(rt.log().Contains(LogSeverity::Error,
                                  std::string(kTag) + "InitializeTrackingSDKs: SDK initialization failed: listener broke"));
    ASSERT_EQ(finished, 1);

    // The ten delays double from 2 to 1024 seconds and add up to 2046, so 2100 seconds covers them
    // all with a little to spare.
    rt.Advance(2100, 0.25f);

    std::vector<double> attemptTimes;
    for (const Line& l : lines)
        if (l.text.find("Retrying SDK initialization... Attempt ") != std::string::npos) attemptTimes.push_back(l.gameTime);
    ASSERT_EQ(attemptTimes.size(), 10u);
    // Finds the line that marks the start of the first delay. The assertion above has established
    // that it was logged, so the iterator can be dereferenced.
    auto failure = std::find_if(lines.begin(), lines.end(), [](const Line& l) {
        return l.text.find("SDK initialization failed: listener broke") != std::string::npos;
    });
    // Waits are noticed only on a frame, and a frame here lasts 0.25 seconds, so 0.3 allows an
    // attempt to come one step late.
    EXPECT_NEAR(attemptTimes[0] - failure->gameTime, 2, 0.3);
    EXPECT_TRUE(Logged(std::string(kTag) + "RetryInitialization: Retrying SDK initialization... Attempt 10/10"));
    // Holds the delay before the previous attempt, and the loop compares each gap with its double.
    // At i = 1 the gap must be near 4 seconds; at i = 9 waited has grown to 512 and the gap must
    // be near 1024.
    double waited = 2;
    for (size_t i = 1; i < attemptTimes.size(); i++, waited *= 2)
        EXPECT_NEAR(attemptTimes[i] - attemptTimes[i - 1], waited * 2, 0.3) << "before attempt " << i + 1;
    EXPECT_EQ(manager->retryCount, 10);
    // After the tenth attempt the sequence ends so the game plays, but says that it failed.
    EXPECT_EQ(finished, 2);
    // Eleven is the first run plus ten attempts; each of them tries the ad mediation step again
    // and skips it.
    EXPECT_EQ(Count(std::string(kTag) + "InitializeIronSource: IronSource SDK not found. Initialization skipped."), 11);
    EXPECT_TRUE(rt.log().Contains(LogSeverity::Error, std::string(kTag) +
                                  "RetryInitialization: Maximum retry attempts reached. Initialization failed."));
    // Logged at the first end, which the listener broke, and again when the attempts are used up.
    // The attempts in between do not reach this line.
    EXPECT_EQ(Count(std::string(kTag) + "OnInitialized: SDK initialization ended with failed steps: IronSource"), 2);
    EXPECT_FALSE(Logged(std::string(kTag) + "OnInitialized: SDKs initialized successfully."));
    EXPECT_FALSE(Logged(std::string(kTag) + "InitializeTrackingSDKs: Tracking SDKs initialized successfully."));
    EXPECT_EQ(manager->failedSteps, std::vector<std::string>{"IronSource"});
    // The steps that succeeded are not repeated.
    EXPECT_EQ(std::count(social->calls.begin(), social->calls.end(), "Init"), 1);
    EXPECT_EQ(attribution->calls, std::vector<std::string>{"Start"});
    EXPECT_EQ(rt.RoutineCount(), 0u);
}

TEST_F(OrvelTrackingManagerTest, ARetryEndsTheSequenceAsSoonAsEveryStepSucceeds) {
    manager->ironSourceManager = nullptr;
    rt.Destroy(facade->gameObject());
    // An object without the component, so the manager's Start still finds no facade. The component
    // is added to it later, from the listener.
    engine::GameObject& late = rt.CreateObject("IronSource (late)");
    manager->OnFinished.Add([this, &late] {
        // The successful attempt raises OnFinished again; without this guard the listener would
        // add another facade and throw a second time.
        if (finished > 1) return;
        // The facade is created late; the next attempt can start the ad mediation service.
        auto& second = late.AddComponent<OrvelSDKIronSourceManager>();
        manager->ironSourceManager = &second;
        throw std::runtime_error("listener broke");
    });
    Frames();
    // The first attempt comes after 2 seconds and a second would follow 4 seconds later. Ten
    // seconds leaves room for both, so a retryCount of 1 proves that the retries stopped and not
    // that time ran out.
    rt.Advance(10, 0.25f);

    EXPECT_EQ(manager->retryCount, 1);
    EXPECT_EQ(finished, 2);
    EXPECT_TRUE(Logged(std::string(kTag) + "RetryInitialization: Retrying SDK initialization... Attempt 1/10"));
    // One start in total: the first run had no facade to start it with, and the retry did it. The
    // social and attribution counts below show that steps which had succeeded were not run again.
    EXPECT_EQ(mediation->inits.size(), 1u);
    EXPECT_EQ(std::count(social->calls.begin(), social->calls.end(), "Init"), 1);
    EXPECT_EQ(attribution->calls, std::vector<std::string>{"Start"});
}

// Selects which service the test takes away before the first frame.
enum class MissingClient { Analytics, Social, Attribution };
// Pairs the removed service with the error that its own step must log.
struct FailingStepCase {
    const char* name;
    MissingClient missing;
    const char* errorLine;  // after the class tag
};

void PrintTo(const FailingStepCase& c, std::ostream* os) { *os << c.name; }

class OrvelTrackingManagerFailingStepTest : public OrvelTrackingManagerTest,
                                            public ::testing::WithParamInterface<FailingStepCase> {};

// Each step contains its own failure: the error is logged, the ad mediation start still happens
// and OnFinished is raised once. This differs from an exception that escapes the sequence, which
// does start the retries.
TEST_P(OrvelTrackingManagerFailingStepTest, TheFailureIsLoggedAndTheRestStillStartsWithoutRetry) {
    const FailingStepCase& c = GetParam();
    // Registering null replaces the scripted service that the constructor installed, so the step
    // finds no client when it runs.
    if (c.missing == MissingClient::Analytics) rt.SetService<platform::Analytics>(nullptr);
    if (c.missing == MissingClient::Social) rt.SetService<platform::SocialSdk>(nullptr);
    if (c.missing == MissingClient::Attribution) rt.SetService<platform::Attribution>(nullptr);
    Frames();

    EXPECT_TRUE(rt.log().Contains(LogSeverity::Error, std::string(kTag) + c.errorLine));
    EXPECT_EQ(mediation->inits.size(), 1u);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(rt.RoutineCount(), 0u);  // a failed step alone is no reason to retry
}

// Each text joins the manager's step prefix to the message of the underlying error, so rewording
// either side breaks the match.
INSTANTIATE_TEST_SUITE_P(
    Steps, OrvelTrackingManagerFailingStepTest,
    ::testing::Values(
        FailingStepCase{"Analytics", MissingClient::Analytics,
                        "InitializeGameAnalytics: Game Analytics initialization failed: no analytics client "
                        "is installed"},
        FailingStepCase{
            "Social", MissingClient::Social,
            "InitializeFacebookSDK: Facebook SDK initialization failed: no social SDK client is installed"},
        FailingStepCase{
            "Attribution", MissingClient::Attribution,
            "InitializeAdjust: Adjust SDK initialization failed: no attribution client is installed"}),
    [](const ::testing::TestParamInfo<FailingStepCase>& test) { return std::string(test.param.name); });

// A configuration error is no success: the step fails, and the sequence still ends.
TEST_F(OrvelTrackingManagerTest, WithoutAnAppTokenTheAttributionStepFailsAndNoRevenueIsForwarded) {
    // The fixture sets a token, so it has to be cleared before the first frame, when the step has
    // not yet read it.
    adjustInit->appToken.clear();
    Frames();

    EXPECT_TRUE(rt.log().Contains(
        LogSeverity::Error,
        "Adjust App Token is not set. Please set the app token in the OrvelAdjustInitializer component."));
    EXPECT_TRUE(rt.log().Contains(LogSeverity::Error, std::string(kTag) +
                                  "InitializeAdjust: Adjust SDK initialization failed: the app token is not set"));
    // The missing token must show up everywhere that success is reported: the flag stays false,
    // none of the three success lines appears, and the step is named in failedSteps. The sequence
    // still ends once.
    EXPECT_FALSE(manager->adjustInitialized);
    EXPECT_FALSE(Logged(std::string(kTag) + "InitializeAdjust: Adjust SDK initialized successfully."));
    EXPECT_FALSE(Logged("Adjust SDK initialized successfully."));
    EXPECT_FALSE(Logged(std::string(kTag) + "OnInitialized: SDKs initialized successfully."));
    EXPECT_EQ(manager->failedSteps, std::vector<std::string>{"Adjust"});
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(attribution->calls.empty());

    // Reports an impression with revenue after the end of the chain. Since attribution never
    // started, nothing may be passed on to it.
    platform::AdInfo impression;
    impression.revenue = 0.02;
    mediation->ReportImpression(impression);
    EXPECT_TRUE(attribution->adRevenues.empty());
}

// The start's failure arrives after the chain's own steps: no success is logged for it, the
// chain ends with the failure said, and the success of the facade's later retry is logged then.
TEST_F(OrvelTrackingManagerTest, AFailedAdMediationStartIsNoSuccessAndItsLaterRetryIs) {
    // Makes the service answer its start with an error. That answer must be in before the chain
    // ends, because the closing line already names the failed step.
    mediation->initFailure = platform::AdError{520, "No internet connection"};
    Frames();

    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(LoggedInOrder({
        "[OrvelSDK:OrvelSDKIronSourceManager] OnInitFailed: IronSource initialization failed: 520 - No internet "
        "connection",
        std::string(kTag) + "OnInitialized: SDK initialization ended with failed steps: IronSource",
    }));
    EXPECT_FALSE(Logged(std::string(kTag) + "InitializeIronSource: IronSource SDK initialized successfully."));
    EXPECT_FALSE(Logged(std::string(kTag) + "InitializeTrackingSDKs: Tracking SDKs initialized successfully."));
    EXPECT_FALSE(Logged(std::string(kTag) + "OnInitialized: SDKs initialized successfully."));
    EXPECT_EQ(manager->failedSteps, std::vector<std::string>{"IronSource"});

    // With the scripted failure gone, the next start succeeds. Three seconds is enough for the
    // facade to try again by itself, which brings the number of starts to 2.
    mediation->initFailure.reset();
    rt.Advance(3, 0.25f);
    EXPECT_EQ(mediation->inits.size(), 2u);
    EXPECT_EQ(Count(std::string(kTag) + "InitializeIronSource: IronSource SDK initialized successfully."), 1);
    // The late success removes the step from failedSteps but does not raise OnFinished again, so
    // listeners must not expect a second call when a failed service recovers.
    EXPECT_TRUE(manager->failedSteps.empty());
    EXPECT_EQ(finished, 1);
}

// Once the sequence has ended, a changed decision updates isPrivacyAccepted and writes one line,
// but restarts no service and sends nothing new to ad mediation.
TEST_F(OrvelTrackingManagerTest, ADecisionAfterTheEndIsOnlyLogged) {
    consent->statusAfterUpdate = platform::ConsentStatus::Required;
    consent->statusAfterForm = platform::ConsentStatus::Required;  // the form is closed without consent
    Frames();
    ASSERT_EQ(finished, 1);
    ASSERT_FALSE(manager->isPrivacyAccepted);
    // Totals taken after the end let the test demand exactly one further log line and no further
    // mediation call.
    const size_t before = lines.size();
    const size_t mediationCalls = mediation->calls.size();

    // Raises the event directly, as the consent component would, so no second consent flow is
    // needed.
    ump->OnUserInteracted.Raise(true);
    Frames();

    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back().text, std::string(kTag) + "HandleUserInteractedWithPrivacy: Privacy Accepted: True");
    EXPECT_TRUE(manager->isPrivacyAccepted);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(mediation->calls.size(), mediationCalls);
    EXPECT_EQ(analytics->calls.size(), 1u);
}

// The two missing references are handled differently: the facade can be recovered by searching the
// scene, which earns a warning, while a missing consent manager is an error that keeps the chain
// from starting.
TEST_F(OrvelTrackingManagerTest, MissingReferencesAreReportedAtStart) {
    manager->umpPrivacyManager = nullptr;
    manager->ironSourceManager = nullptr;  // the facade is still in the scene
    Frames();

    EXPECT_TRUE(rt.log().Contains(LogSeverity::Error, std::string(kTag) + "Start: UMP Privacy Manager is not assigned."));
    EXPECT_TRUE(rt.log().Contains(LogSeverity::Warning, std::string(kTag) +
                                  "Start: IronSource SDK not set. Attempting to find it in the scene."));
    EXPECT_EQ(manager->ironSourceManager.Get(), facade);
    EXPECT_FALSE(Logged(std::string(kTag) + "Start: IronSource SDK not found in the scene."));
    // Nothing hears the consent decision, so nothing starts.
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(analytics->calls.empty());
}

// Hiding the game sets the time scale to 0 and showing it restores 1. One frame after each change
// is enough for it to take effect.
TEST_F(OrvelTrackingManagerTest, TheSocialSdkPausesGameTimeWhileItCoversTheGame) {
    Frames();
    social->SetGameShown(false);
    Frames(1);
    EXPECT_EQ(rt.time.timeScale, 0.0f);
    social->SetGameShown(true);
    Frames(1);
    EXPECT_EQ(rt.time.timeScale, 1.0f);
    // The activation made at start-up is not repeated when the game is shown again.
    EXPECT_EQ(std::count(social->calls.begin(), social->calls.end(), "ActivateApp"), 1);
}

// The social SDK reports this failure itself, after the manager's step has returned. It is
// therefore logged as an error and suppresses the app activation, but does not hold up the end of
// the sequence.
TEST_F(OrvelTrackingManagerTest, AFailedSocialStartIsAPlatformError) {
    social->failInit = true;
    Frames();

    EXPECT_TRUE(rt.log().Contains(LogSeverity::Error, "Failed to Initialize the Facebook SDK"));
    EXPECT_FALSE(Logged("Initialized the Facebook SDK"));
    EXPECT_EQ(std::count(social->calls.begin(), social->calls.end(), "ActivateApp"), 0);
    EXPECT_EQ(finished, 1);  // the start step itself returned
}

}  // namespace
