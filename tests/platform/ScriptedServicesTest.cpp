/*
 * Checks the scripted platform services the way calling code meets them: ask, step the runtime,
 * then look at what the callbacks heard. The services take no runtime argument, yet their answers
 * come only while an engine::Runtime is stepped or advanced, so each test declares the runtime
 * ahead of them. Callbacks write into locals of the test, mostly a list of strings whose order is
 * the thing compared. Public fields for failures, delays and statuses are the script, set before
 * the call they are to affect.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "platform/scripted/ScriptedAdMediation.h"
#include "platform/scripted/ScriptedAdvertisingId.h"
#include "platform/scripted/ScriptedAnalytics.h"
#include "platform/scripted/ScriptedConsentService.h"
#include "platform/scripted/ScriptedReachability.h"
#include "platform/scripted/ScriptedSocialSdk.h"

namespace {

using namespace platform;

constexpr float kFrame = 1.0f / 60.0f;

// Every asynchronous answer comes on the next frame, never inside the call that asked.
TEST(ScriptedServicesTest, AnswersArriveOnALaterFrame) {
    struct Case {
        const char* name;
        // Starts one request and has its answer set the flag. The flag comes by reference because
        // the answer arrives after ask has returned, while the loop's variable is still alive.
        std::function<void(bool& answered)> ask;
    };
    engine::Runtime runtime;
    ScriptedAdMediation mediation;
    ScriptedConsentService consent;
    ScriptedAdvertisingId advertisingId;
    ScriptedSocialSdk social;
    ScriptedAnalytics analytics;
    ScriptedReachability reachability;
    const std::vector<Case> cases = {
        {"mediation start", [&](bool& a) {
             mediation.AddInitListener({[&a] { a = true; }, {}});
             mediation.Init("key", std::nullopt);
         }},
        {"ad-quality start", [&](bool& a) { mediation.StartAdQuality("key", {[&a] { a = true; }, {}}); }},
        {"ad load", [&](bool& a) {
             // This handle is gone when the lambda returns, yet the answer is still expected a
             // frame later, so a pending load must not depend on the caller holding the ad.
             auto ad = mediation.CreateRewardedAd("unit");
             RewardedAdListener listener;
             listener.OnAdLoaded = [&a](const AdInfo&) { a = true; };
             ad->SetListener(listener);
             ad->LoadAd();
         }},
        {"consent update", [&](bool& a) { consent.RequestConsentInfoUpdate([&a](const auto&) { a = true; }); }},
        {"consent form", [&](bool& a) { consent.LoadAndShowConsentFormIfRequired([&a](const auto&) { a = true; }); }},
        {"advertising id", [&](bool& a) { advertisingId.Read([&a](const AdvertisingIdResult&) { a = true; }); }},
        {"social start", [&](bool& a) { social.Init([&a] { a = true; }, {}); }},
        {"remote configs", [&](bool& a) {
             analytics.AddRemoteConfigsUpdatedListener([&a] { a = true; });
             analytics.DeliverRemoteConfigs({{"int_interval", "30"}});
         }},
        {"reachability change", [&](bool& a) {
             reachability.AddChangedListener([&a](bool) { a = true; });
             reachability.SetReachable(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool answered = false;
        c.ask(answered);
        // A service that answered inside the call would fail here; one that needed two frames
        // would fail after the single step.
        EXPECT_FALSE(answered);
        runtime.Step(kFrame);
        EXPECT_TRUE(answered);
    }
    EXPECT_FALSE(reachability.IsReachable());  // a query answers at once
}

TEST(ScriptedServicesTest, DelayedAnswersWaitAndDroppedServicesStaySilent) {
    engine::Runtime runtime;
    bool answered = false;
    {
        // Destroyed with its start answer still pending. The flag outlives it, so a late answer
        // would show up as true at the end of the test.
        ScriptedSocialSdk gone;
        gone.Init([&] { answered = true; }, {});
    }
    ScriptedAdvertisingId advertisingId;
    advertisingId.answers.delaySeconds = 0.5;
    std::optional<AdvertisingIdResult> result;
    advertisingId.Read([&](const AdvertisingIdResult& r) { result = r; });
    // 0.4 s is short of the 0.5 s delay, and a further 0.2 s makes 0.6 s, past it. Margins of a
    // tenth of a second keep the result clear of frame rounding.
    runtime.Advance(0.4, kFrame);
    EXPECT_FALSE(result);
    runtime.Advance(0.2, kFrame);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->id, advertisingId.id);
    EXPECT_FALSE(answered);
}

// The documented order: start, create, load, ready, show, displayed (the impression), closed.
TEST(ScriptedServicesTest, MediationRecordsCallsAndServesAnInterstitial) {
    engine::Runtime runtime;
    ScriptedAdMediation mediation;
    std::vector<std::string> heard;
    // Held outside the start callback that fills it, so the ad can be queried and shown after that
    // callback has returned.
    std::shared_ptr<InterstitialAd> ad;
    mediation.AddImpressionDataListener([&](const ImpressionData& i) { heard.push_back("impression " + i.adUnit); });
    mediation.AddInitListener({[&] {
                                   heard.push_back("started");
                                   ad = mediation.CreateInterstitialAd("int_1");
                                   InterstitialAdListener listener;
                                   listener.OnAdLoaded = [&](const AdInfo& info) { heard.push_back("loaded " + info.adNetwork); };
                                   listener.OnAdDisplayed = [&](const AdInfo&) { heard.push_back("displayed"); };
                                   listener.OnAdClosed = [&](const AdInfo& info) { heard.push_back("closed " + info.adFormat); };
                                   ad->SetListener(listener);
                                   ad->LoadAd();
                               },
                               {}});
    mediation.SetConsent(true);
    mediation.SetMetaData("is_child_directed", "false");
    mediation.Init("app_key", std::string("user"));

    runtime.Step(kFrame);
    EXPECT_EQ(heard, (std::vector<std::string>{"started"}));
    ASSERT_TRUE(ad);
    EXPECT_FALSE(ad->IsAdReady());
    runtime.Step(kFrame);  // the load asked inside the start answer comes a frame later
    EXPECT_TRUE(ad->IsAdReady());
    // Showing uses up the loaded ad at once: it stops being ready before the next step delivers
    // displayed, impression and closed together.
    ad->ShowAd();
    EXPECT_FALSE(ad->IsAdReady());
    runtime.Step(kFrame);

    EXPECT_EQ(heard, (std::vector<std::string>{"started", "loaded scripted_network", "displayed", "impression int_1",
                                               "closed interstitial"}));
    // Adding listeners leaves no trace in this list. Calls on an ad go to the ad's own list, where
    // even queries are entries: its three IsAdReady are the three checks made above.
    EXPECT_EQ(mediation.calls, (std::vector<std::string>{"SetConsent(true)", "SetMetaData(is_child_directed, false)",
                                                         "Init(app_key)", "CreateInterstitialAd(int_1)"}));
    ASSERT_EQ(mediation.inits.size(), 1u);
    EXPECT_EQ(mediation.inits[0].userId, "user");
    EXPECT_EQ(mediation.interstitials[0]->calls,
              (std::vector<std::string>{"LoadAd", "IsAdReady", "IsAdReady", "ShowAd()", "IsAdReady"}));
}

TEST(ScriptedServicesTest, ScriptedMediationFailures) {
    engine::Runtime runtime;
    ScriptedAdMediation mediation;
    mediation.initFailure = AdError{AdErrorCode::InvalidAppKey, "Invalid app key"};
    // Set before any ad exists: the failure waits for the next load of the rewarded format.
    mediation.FailNextLoad(AdFormat::Rewarded, {AdErrorCode::NoFill, "No fill"});
    std::vector<std::string> heard;
    mediation.AddInitListener({[&] { heard.push_back("started"); },
                               [&](const AdError& e) { heard.push_back("start failed " + std::to_string(e.code)); }});
    mediation.Init("bad", std::nullopt);

    auto ad = mediation.CreateRewardedAd("rw_1");
    RewardedAdListener listener;
    listener.OnAdLoaded = [&](const AdInfo&) { heard.push_back("loaded"); };
    listener.OnAdLoadFailed = [&](const AdError& e) { heard.push_back("load failed " + std::to_string(e.code)); };
    listener.OnAdDisplayFailed = [&](const AdError& e, const AdInfo&) { heard.push_back("show failed " + std::to_string(e.code)); };
    ad->SetListener(listener);
    ad->LoadAd();
    ad->ShowAd();  // nothing loaded yet
    runtime.Step(kFrame);
    // The failures arrive on one frame in the order of the requests: start, load, show.
    EXPECT_EQ(heard, (std::vector<std::string>{"start failed 2010", "load failed 509", "show failed 628"}));
    EXPECT_FALSE(mediation.IsStarted());

    // This load succeeds although the start failed, so the fake does not tie loading to IsStarted.
    ad->LoadAd();  // the failure was for one load only
    runtime.Step(kFrame);
    EXPECT_EQ(heard.back(), "loaded");

    mediation.createFailure = "bridge down";
    // A failed creation throws instead of returning an empty ad, and leaves no entry in the list
    // of banners.
    EXPECT_THROW(mediation.CreateBannerAd("ban_1", {}), AdMediationError);
    EXPECT_TRUE(mediation.banners.empty());
}

// Rewarded and closed may come in either order; a destroyed ad goes quiet.
TEST(ScriptedServicesTest, RewardedOrderIsScriptedAndDestroyedAdsStaySilent) {
    engine::Runtime runtime;
    ScriptedAdMediation mediation;
    // With false the reward follows closed; both still land in the same step.
    mediation.rewardBeforeClose = false;
    mediation.clickOnShow = true;
    std::vector<std::string> heard;
    auto ad = mediation.CreateRewardedAd("rw_1");
    RewardedAdListener listener;
    listener.OnAdLoaded = [&](const AdInfo&) { heard.push_back("loaded"); };
    listener.OnAdClicked = [&](const AdInfo&) { heard.push_back("clicked"); };
    listener.OnAdClosed = [&](const AdInfo&) { heard.push_back("closed"); };
    listener.OnAdRewarded = [&](const AdInfo&, const Reward&) { heard.push_back("rewarded"); };
    ad->SetListener(listener);
    ad->LoadAd();
    runtime.Step(kFrame);
    ad->ShowAd("menu");
    runtime.Step(kFrame);
    EXPECT_EQ(heard, (std::vector<std::string>{"loaded", "clicked", "closed", "rewarded"}));

    ad->LoadAd();
    // Destroyed before the step that would have answered the load, so the list stays at its four
    // entries.
    ad->DestroyAd();
    runtime.Step(kFrame);
    EXPECT_EQ(heard.size(), 4u);
    EXPECT_FALSE(ad->IsAdReady());
}

TEST(ScriptedServicesTest, ConsentFollowsUpdateAndForm) {
    engine::Runtime runtime;
    ScriptedConsentService consent;
    consent.status = ConsentStatus::Obtained;  // last session's value
    consent.statusAfterUpdate = ConsentStatus::Required;
    std::vector<std::string> heard;
    // Makes a callback that logs the error's message if there is one and `what` otherwise. The
    // pointer is copied because the callback outlives this call; the list is shared by reference.
    auto record = [&](const char* what) {
        return [&heard, what](const std::optional<ConsentError>& e) { heard.push_back(e ? e->message : what); };
    };
    consent.RequestConsentInfoUpdate(record("updated"));
    EXPECT_FALSE(consent.CanRequestAds());  // not before the update, whatever the old status
    runtime.Step(kFrame);
    EXPECT_EQ(consent.GetConsentStatus(), ConsentStatus::Required);
    // The update left the status at Required, so the form is shown, once, and its dismissal turns
    // the status to Obtained.
    consent.LoadAndShowConsentFormIfRequired(record("dismissed"));
    runtime.Step(kFrame);
    EXPECT_EQ(heard, (std::vector<std::string>{"updated", "dismissed"}));
    EXPECT_EQ(consent.GetConsentStatus(), ConsentStatus::Obtained);
    EXPECT_TRUE(consent.CanRequestAds());
    EXPECT_EQ(std::count(consent.calls.begin(), consent.calls.end(), "ShowForm"), 1);

    // A second service on the same runtime keeps its own status and script: the failed update
    // reports its error, leaves the status Unknown and keeps ads off.
    ScriptedConsentService failing;
    failing.updateError = ConsentError{1, "offline"};
    failing.RequestConsentInfoUpdate(record("updated"));
    runtime.Step(kFrame);
    EXPECT_EQ(heard.back(), "offline");
    EXPECT_EQ(failing.GetConsentStatus(), ConsentStatus::Unknown);
    EXPECT_FALSE(failing.CanRequestAds());
}

}  // namespace
