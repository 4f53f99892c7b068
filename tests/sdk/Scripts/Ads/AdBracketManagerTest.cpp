// Choosing the ad parameters in force from the level brackets, at every scene load.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "platform/MemoryStorage.h"
#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"
#include "sdk/Scripts/Ads/AdBracketManager.h"
#include "store/PlayerPrefsPro.h"

namespace {

using OrvelSDK::Ads::AdBracket;
using OrvelSDK::Ads::AdBracketManager;

// The interval tells the brackets apart in the assertions.
AdBracket Bracket(int startingLevel, int requiredRewarded, int interval) {
    // Fields left out here keep the defaults of AdBracket, so two brackets from this helper differ
    // in nothing but these three values.
    AdBracket bracket;
    bracket.startingLevel = startingLevel;
    bracket.requiredRewarded = requiredRewarded;
    bracket.adParameter.INTERSTITIAL_INTERVAL = interval;
    return bracket;
}

// Runs the manager beside the collector whose rewarded-ad count it compares with each bracket's
// requirement, and records every announcement.
class AdBracketManagerTest : public ::testing::Test {
protected:
    AdBracketManagerTest() {
        rt.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
        rt.RegisterScene(0, "Loading", [](engine::Runtime&) {});
        rt.RegisterScene(1, "Game", [](engine::Runtime&) {});
        // Loaded before the manager exists, so this load chooses no bracket and the recorded list
        // starts empty.
        rt.LoadSceneNow(0);
        collector = &rt.CreateObject("Collector").AddComponent<AdjustLtvCollector>();
        manager = &rt.CreateObject("Brackets").AddComponent<AdBracketManager>();
        // The tests load scenes to trigger the choice, and the manager has to live through those
        // loads.
        rt.DontDestroyOnLoad(manager->gameObject());
        // No listed bracket in these tests uses 70, so an announced 70 means that the manager fell
        // back to the default.
        manager->defaultAdBracket = Bracket(0, 0, 70);
        manager->OnAdBracketChanged.Add([this](const AdBracket& b) { changes.push_back(b.adParameter.INTERSTITIAL_INTERVAL); });
        rt.Step(0.1f);  // both start
        // Drops what starting has logged, so that Lines() holds just what a test causes.
        rt.log().Clear();
    }

    // Writes the counter field directly, which lets a test jump to a count without sending the
    // collector through its counting methods.
    void Watched(int count) { collector->totalViewedRewardedAds = count; }

    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        // With position 0, rfind can match at the start of the text and nowhere else, so this is a
        // prefix test that leaves out lines of other components.
        for (const auto& line : rt.log().Lines())
            if (line.text.rfind("[OrvelSDK:AdBracketManager]", 0) == 0) out.push_back(line.text);
        return out;
    }

    engine::Runtime rt;
    AdjustLtvCollector* collector = nullptr;
    AdBracketManager* manager = nullptr;
    std::vector<int> changes;  ///< intervals of the announced brackets
};

// A bracket applies when the level has reached its startingLevel and the watched count is still
// below its requiredRewarded. The first such entry is taken, and the default stands in when there
// is none.
TEST_F(AdBracketManagerTest, TheFirstApplicableBracketInListOrderWins) {
    struct Case {
        const char* name;
        std::vector<AdBracket> brackets;
        int level;
        int watched;
        int expectedInterval;  ///< 70 is the default bracket
    };
    // At level 6 with nothing watched, the brackets starting at 5 and at 1 both apply, and the
    // first in the list gives 60. With 2 watched, a requirement of 2 is used up (2 < 2 is false)
    // while 5 is not, which gives 90; with 5 watched both are used up and the default 70 remains.
    const std::vector<Case> cases = {
        {"empty list", {}, 1, 0, 70},
        {"required 0 never applies", {Bracket(1, 0, 60)}, 1, 0, 70},
        {"list order, not best match", {Bracket(5, 3, 60), Bracket(1, 3, 90)}, 6, 0, 60},
        {"below the first start", {Bracket(5, 3, 60), Bracket(1, 3, 90)}, 3, 0, 90},
        {"requirement reached", {Bracket(1, 2, 60), Bracket(1, 5, 90)}, 1, 2, 90},
        {"every requirement reached", {Bracket(1, 2, 60), Bracket(1, 5, 90)}, 1, 5, 70},
    };
    // Each case replaces both the list and the count, so no case depends on the one before it.
    for (const Case& c : cases) {
        manager->adBrackets = c.brackets;
        Watched(c.watched);
        EXPECT_EQ(manager->GetValidAdBracket(c.level).adParameter.INTERSTITIAL_INTERVAL, c.expectedInterval) << c.name;
    }
}

// The first call walks the list. The second checks the bracket already in force and, finding it
// valid, leaves the list alone, which is why bracket 5 shows up in the log just once.
TEST_F(AdBracketManagerTest, LogsEachCheckTheChoiceAndAKeptBracket) {
    manager->adBrackets = {Bracket(5, 3, 60), Bracket(1, 3, 90)};
    Watched(1);
    manager->UpdateAdBracket(3);
    manager->UpdateAdBracket(3);
    const std::string tag = "[OrvelSDK:AdBracketManager] ";
    // A bracket that fails on level gets no rewarded-ads line, because the count is looked at
    // after the level has passed. The extra parentheses keep the commas inside the braces from
    // splitting the macro's arguments.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           tag + "IsAdBracketValid: Checking level for bracket 5: 3 - False",
                           tag + "IsAdBracketValid: Level 3 is not in bracket 5",
                           tag + "IsAdBracketValid: Checking level for bracket 1: 3 - True",
                           tag + "IsAdBracketValid: Watching rewarded ads: 1 - Required: 3",
                           tag + "GetValidAdBracket: Bracket found for level 3: 1",
                           tag + "UpdateAdBracket: Current bracket updated to: 1 for level 3",
                           tag + "IsAdBracketValid: Checking level for bracket 1: 3 - True",
                           tag + "IsAdBracketValid: Watching rewarded ads: 1 - Required: 3",
                           tag + "UpdateAdBracket: Bracket level 3 is still valid, no need to update the bracket",
                       }));
    // Lines() drops the severity, so the warning level of the choice is checked on the log itself.
    EXPECT_TRUE(rt.log().Contains(engine::LogSeverity::Warning, "Bracket found for level 3: 1"));
    // One entry for two calls: keeping a bracket announces nothing.
    EXPECT_EQ(changes, (std::vector<int>{90}));
}

TEST_F(AdBracketManagerTest, EverySceneLoadReChoosesAnExpiredBracketAndAnnouncesIt) {
    // With no listed bracket, the default (required 0) never stays valid: each load announces it.
    EXPECT_FALSE(manager->currentAdBracket.has_value());
    rt.LoadSceneNow(1);
    rt.LoadSceneNow(1);
    EXPECT_EQ(changes, (std::vector<int>{70, 70}));

    // The default is in force but already expired, so the next load goes through this new list.
    manager->adBrackets = {Bracket(1, 2, 60)};
    rt.LoadSceneNow(1);
    rt.LoadSceneNow(1);  // still valid: no announcement
    // 2 watched against 2 required ends the bracket, though the level still fits it.
    Watched(2);
    rt.LoadSceneNow(1);
    // The last two entries come from three loads: 60 is chosen, then kept in silence, then expires
    // and gives way to the default 70.
    EXPECT_EQ(changes, (std::vector<int>{70, 70, 60, 70}));
}

TEST_F(AdBracketManagerTest, TheLevelComesFromTheStoredFakeLevel) {
    manager->adBrackets = {Bracket(5, 3, 60), Bracket(1, 3, 90)};
    // With no FakeLevel stored, the level reaches the start at 1 but not the one at 5, so 90 is
    // chosen.
    rt.LoadSceneNow(1);
    PlayerPrefsPro::SetInt("FakeLevel", 6);
    // Without this reset the bracket from level 1 would stay in force, since level 6 is also past
    // its start and 0 of 3 ads are watched. Clearing it forces a new walk through the list, where
    // the bracket starting at 5 comes first.
    manager->currentAdBracket.reset();
    rt.LoadSceneNow(1);
    EXPECT_EQ(changes, (std::vector<int>{90, 60}));
    EXPECT_EQ(Lines().back(), "[OrvelSDK:AdBracketManager] UpdateAdBracket: Current bracket updated to: 5 for level 6");
}

}  // namespace
