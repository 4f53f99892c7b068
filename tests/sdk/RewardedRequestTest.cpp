// The rewarded-ad request as the game makes it: through Tamber::RewardedAds to the ads facade
// and its rewarded controller.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/RuntimeApi.h"
#include "game/interface/RewardedAds.h"
#include "sdk/Scripts/IronSource/IronSourceRewardedManager.h"
#include "sdk/Scripts/IronSource/OrvelSDKIronSourceManager.h"

namespace {

// A controller whose ad object is scripted: available or not, and counting its shows.
class ScriptedRewardedManager : public IronSourceRewardedManager {
public:
    // Read when a request comes in: setting it to false before Press ends the request without a
    // show.
    bool available = true;
    int shows = 0;
    bool IsRewardedAvailable() override { return available; }

protected:
    void ShowCurrentAd() override { shows++; }
};

// Requests go through the call the game uses, while the tests play the ad network by calling the
// controller's event handlers in the order each case needs. What they check is when, and how
// often, the callback stored by a request runs.
class RewardedRequestTest : public ::testing::Test {
protected:
    // Builds the facade with a controller of type T, as the SDK scene would.
    template <class T>
    T& AddFacade() {
        rt.BeginBuild();
        engine::GameObject& obj = rt.CreateObject("OrvelSDK");
        facade = &obj.AddComponent<OrvelSDKIronSourceManager>();
        T& controller = obj.AddComponent<T>();
        // The facade reaches its controller through this pointer, so it is set before the build
        // ends. Both components sit on one game object and go away together.
        facade->RewardedManager = &controller;
        rt.EndBuild();
        return controller;
    }
    // A press of a reward button: counts the grants of this request under `reason`.
    void Press(const std::string& reason) {
        // The reason is captured by value because the callback can run long after Press has
        // returned.
        Tamber::RewardedAds::Request(reason, [this, reason] { granted[reason]++; });
    }

    engine::Runtime rt{3};
    OrvelSDKIronSourceManager* facade = nullptr;
    // An entry appears when a callback runs, but reading an unknown reason with [] also adds one,
    // with the value 0. Tests that expect an empty map must not index it first.
    std::map<std::string, int> granted;
    // The same default ad info and reward serve all handler calls, since the outcome depends on
    // which handler runs and in what order.
    const platform::AdInfo info{};
    const platform::Reward reward{};
};

TEST_F(RewardedRequestTest, WithoutFacadeARequestIsDroppedSilently) {
    EXPECT_EQ(OrvelSDKIronSourceManager::Instance(), nullptr);
    Press("juggle_rw");
    // The extra frame shows that the request is not kept for later either.
    rt.Step(1.0f / 60);
    EXPECT_TRUE(granted.empty());
    EXPECT_TRUE(rt.log().Lines().empty());
}

TEST_F(RewardedRequestTest, WithoutAdObjectTheRequestWarnsAndGrantsNothing) {
    // The plain controller is used here, so its own availability check runs with no ad object
    // behind it. It refuses the request before the callback is stored, which is why the reward
    // event sent below finds nothing to grant.
    IronSourceRewardedManager& rewarded = AddFacade<IronSourceRewardedManager>();
    EXPECT_EQ(OrvelSDKIronSourceManager::Instance(), facade);
    Press("merge_rw");
    ASSERT_EQ(rt.log().Lines().size(), 1u);
    EXPECT_EQ(rt.log().Lines()[0].severity, engine::LogSeverity::Warning);
    EXPECT_EQ(rt.log().Lines()[0].text,
              "[OrvelSDK:IronSourceRewardedManager] IsRewardedAvailable: Rewarded ads not initialized. "
              "Rewarded ads are not available.");
    rewarded.RewardedVideoOnAdRewardedEvent(info, reward);
    EXPECT_TRUE(granted.empty());
}

TEST_F(RewardedRequestTest, TheRewardRunsOnceWhenTheNetworkReportsItInEitherOrder) {
    ScriptedRewardedManager& rewarded = AddFacade<ScriptedRewardedManager>();

    Press("juggle_rw");
    EXPECT_EQ(rewarded.shows, 1);
    EXPECT_EQ(rewarded.adReason, "juggle_rw");
    // The reward event uses up the stored callback, so neither the close nor the repeated reward
    // can run it again and the count stays at 1.
    rewarded.RewardedVideoOnAdRewardedEvent(info, reward);
    rewarded.RewardedVideoOnAdClosedEvent(info);
    rewarded.RewardedVideoOnAdRewardedEvent(info, reward);  // a repeated notification
    EXPECT_EQ(granted["juggle_rw"], 1);

    // The close first: the reward reported after it still grants, once.
    Press("income_rw");
    // A close must leave the callback in place, because the reward may be reported after it;
    // dropping it here would lose a reward the player has earned.
    rewarded.RewardedVideoOnAdClosedEvent(info);
    EXPECT_EQ(granted["income_rw"], 0);
    rewarded.RewardedVideoOnAdRewardedEvent(info, reward);
    rewarded.RewardedVideoOnAdRewardedEvent(info, reward);
    EXPECT_EQ(granted["income_rw"], 1);
    EXPECT_EQ(rewarded.shows, 2);
}

TEST_F(RewardedRequestTest, AnAdClosedEarlyGrantsNothingAndTheNextRequestReplacesIt) {
    ScriptedRewardedManager& rewarded = AddFacade<ScriptedRewardedManager>();
    Press("merge_rw");
    rewarded.RewardedVideoOnAdClosedEvent(info);
    EXPECT_EQ(granted["merge_rw"], 0);

    // The closed ad left the merge_rw callback pending. The new request overwrites it, and that
    // keeps the next reward from being paid out for the old reason.
    Press("juggle_rw");
    rewarded.RewardedVideoOnAdRewardedEvent(info, reward);
    rewarded.RewardedVideoOnAdClosedEvent(info);
    EXPECT_EQ(granted["merge_rw"], 0);
    EXPECT_EQ(granted["juggle_rw"], 1);
}

TEST_F(RewardedRequestTest, ALaterRequestReplacesThePendingReward) {
    ScriptedRewardedManager& rewarded = AddFacade<ScriptedRewardedManager>();
    Press("juggle_rw");
    // One callback is kept, not a queue: this press overwrites it and adReason before any event
    // arrives, so the single reward goes to tiger_rw.
    Press("tiger_rw");
    rewarded.RewardedVideoOnAdRewardedEvent(info, reward);
    rewarded.RewardedVideoOnAdClosedEvent(info);
    EXPECT_EQ(granted["juggle_rw"], 0);
    EXPECT_EQ(granted["tiger_rw"], 1);
    EXPECT_EQ(rewarded.adReason, "tiger_rw");
}

TEST_F(RewardedRequestTest, AFailedDisplayGrantsNothingAndKeepsTheRewardPending) {
    ScriptedRewardedManager& rewarded = AddFacade<ScriptedRewardedManager>();
    Press("watermelon_rw");
    rewarded.RewardedVideoOnAdShowFailedEvent({509, "no ad to show"}, info);
    EXPECT_EQ(granted["watermelon_rw"], 0);
    // A failed show does not clear OnAdWatched. The callback stays until a reward event uses it or
    // another request replaces it.
    EXPECT_TRUE(static_cast<bool>(rewarded.OnAdWatched));
}

TEST_F(RewardedRequestTest, AnUnavailableAdStoresNothingAndShowsNothing) {
    ScriptedRewardedManager& rewarded = AddFacade<ScriptedRewardedManager>();
    rewarded.available = false;
    Press("merge_rw");
    // The network events are sent although no ad was shown: had the refused request stored its
    // callback, this one would grant it.
    rewarded.RewardedVideoOnAdRewardedEvent(info, reward);
    rewarded.RewardedVideoOnAdClosedEvent(info);
    EXPECT_EQ(rewarded.shows, 0);
    EXPECT_TRUE(granted.empty());
    EXPECT_TRUE(rewarded.adReason.empty());
}

TEST_F(RewardedRequestTest, AGoneFacadeNoLongerServesRequests) {
    AddFacade<ScriptedRewardedManager>();
    rt.Destroy(facade->gameObject());
    // The destruction gets a frame to take effect before the checks. The facade must also withdraw
    // what it installed for Tamber::RewardedAds, or the press below would still be sent to an
    // object that is gone.
    rt.Step(1.0f / 60);
    EXPECT_EQ(OrvelSDKIronSourceManager::Instance(), nullptr);
    EXPECT_FALSE(Tamber::RewardedAds::Installed());
    Press("juggle_rw");
    EXPECT_TRUE(granted.empty());
}

}  // namespace
