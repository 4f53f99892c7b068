// The ads policy: one per process, the parameters in force and the ads switch.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/RuntimeApi.h"
#include "platform/MemoryStorage.h"
#include "sdk/Scripts/Ads/AdBracketManager.h"
#include "sdk/Scripts/Ads/AdsManager.h"

namespace {

using OrvelSDK::Ads::AdBracketManager;
using OrvelSDK::Ads::AdsManager;

// Puts the policy and its bracket manager on one object. The three possible sources of parameters
// have different intervals: 70 from the record itself, 90 from the default bracket and 60 from the
// listed one.
class AdsManagerTest : public ::testing::Test {
protected:
    AdsManagerTest() {
        rt.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
        rt.RegisterScene(0, "Loading", [](engine::Runtime&) {});
        rt.RegisterScene(1, "Game", [](engine::Runtime&) {});
        rt.LoadSceneNow(0);
        engine::GameObject& sdk = rt.CreateObject("OrvelSDKAds");
        brackets = &sdk.AddComponent<AdBracketManager>();
        brackets->defaultAdBracket.adParameter.INTERSTITIAL_INTERVAL = 90;
        OrvelSDK::Ads::AdBracket listed;
        listed.startingLevel = 1;
        // Nothing is watched in these tests, so 0 < 5 keeps this bracket valid from level 1 on.
        listed.requiredRewarded = 5;
        listed.adParameter.INTERSTITIAL_INTERVAL = 60;
        listed.adParameter.AUTO_SHOW_INTERSTITIAL = false;
        brackets->adBrackets = {listed};
        policy = &sdk.AddComponent<AdsManager>();
        // The policy wakes inside AddComponent, before this line, but does not start until the
        // first step, so the link is there in time.
        policy->adBracketManager = brackets;
    }

    engine::Runtime rt;
    AdBracketManager* brackets = nullptr;
    AdsManager* policy = nullptr;
};

TEST_F(AdsManagerTest, ASecondPolicyDestroysItselfAndTheFirstSurvivesSceneLoads) {
    engine::GameObject& second = rt.CreateObject("Second");
    second.AddComponent<AdsManager>();
    // No step is needed: the second policy finds the first one while it wakes and destroys its own
    // object.
    EXPECT_TRUE(second.IsDestroyed());
    rt.Step(0.1f);
    rt.LoadSceneNow(1);
    EXPECT_EQ(AdsManager::Instance(), policy);
    rt.Destroy(policy->gameObject());
    // Once the destruction has gone through, Instance() must give null and not the old pointer.
    rt.Step(0.1f);
    EXPECT_EQ(AdsManager::Instance(), nullptr);
}

// Follows one policy through its three stages: 70 before start, 90 from the default bracket at
// start, 60 after a scene load picks the listed bracket.
TEST_F(AdsManagerTest, StartTakesTheDefaultParametersThenFollowsTheChosenBracket) {
    EXPECT_EQ(policy->GetAdParameter().INTERSTITIAL_INTERVAL, 70);  // the record's default before start
    rt.Step(0.1f);
    EXPECT_EQ(policy->GetAdParameter().INTERSTITIAL_INTERVAL, 90);
    rt.LoadSceneNow(1);  // level 1, no rewarded ad watched: the listed bracket applies
    EXPECT_EQ(policy->currentAdParameter.INTERSTITIAL_INTERVAL, 60);
    // The whole parameter record is taken over from the bracket, not just the interval.
    EXPECT_FALSE(policy->currentAdParameter.AUTO_SHOW_INTERSTITIAL);
}

// The argument says whether ads are enabled while the field says whether they are disabled, so the
// two are opposites. Listeners get the argument.
TEST_F(AdsManagerTest, ToggleAdsSetsTheSwitchAndAnnouncesIt) {
    std::vector<bool> announced;
    policy->OnAdsToggled.Add([&](bool enabled) { announced.push_back(enabled); });
    struct Case {
        bool enable;
        bool disabledAfter;
    };
    for (Case c : {Case{false, true}, Case{true, false}, Case{false, true}}) {
        policy->ToggleAds(c.enable);
        EXPECT_EQ(policy->ADS_DISABLED, c.disabledAfter);
        EXPECT_EQ(announced.back(), c.enable);
    }
    // One announcement per call.
    EXPECT_EQ(announced.size(), 3u);
}

}  // namespace
