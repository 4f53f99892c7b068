/*
 * Checks a level timer that counts down in real time, moves on to the next level, reports starts
 * and completions as attribution events, and keeps its progress in the player preferences. The
 * tests write the preferences first, then create the manager and step the runtime, because the
 * stored state is read when the manager starts. Event expectations are compared as short strings
 * made from what the scripted attribution service recorded. Tests that need a clean state per case
 * build their own runtime and then make the fixture's runtime current again.
 */
#include "sdk/LevelManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"
#include "platform/CryptoRandom.h"
#include "platform/MemoryStorage.h"
#include "platform/scripted/ScriptedAnalytics.h"
#include "platform/scripted/ScriptedAttribution.h"
#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"
#include "sdk/Scripts/Adjust/OrvelAdjustEventTokens.h"
#include "store/PlayerPrefsPro.h"

namespace {

using Strings = std::vector<std::string>;

class LevelManagerTest : public ::testing::Test {
protected:
    LevelManagerTest() {
        rt.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
        rt.SetService<platform::Analytics>(std::make_shared<platform::ScriptedAnalytics>());
        rt.SetService<platform::Attribution>(attribution);
        rt.SetService<platform::CryptoRandom>(std::make_shared<platform::SeededCryptoRandom>(11));
    }

    // Must run before Create. Writes both keys, since a level without a time, or a time without a
    // level, is not taken as saved progress.
    static void Store(int level, float remaining) {
        PlayerPrefsPro::SetInt(LevelManager::LevelKey, level);
        PlayerPrefsPro::SetFloat(LevelManager::TimeKey, remaining);
        PlayerPrefsPro::Save();
    }

    // Builds the scene in one go, so that the bar and the text are assigned before the manager
    // starts and first updates them.
    LevelManager& Create() {
        rt.BeginBuild();
        bar = &rt.CreateObject("LevelBar").AddComponent<engine::Image>();
        text = &rt.CreateObject("LevelText").AddComponent<engine::Text>();
        level = &rt.CreateObject("LevelManager").AddComponent<LevelManager>();
        level->progressBar = bar;
        level->levelText = text;
        rt.EndBuild();
        return *level;
    }

    AdjustLtvCollector& CreateCollector() {
        return rt.CreateObject("LtvCollector").AddComponent<AdjustLtvCollector>();
    }

    /// The level events sent so far: "start:N", "complete:N" or "ltv:N" (a milestone).
    Strings LevelEvents() const {
        Strings out;
        for (const auto& event : attribution->events) {
            std::string name;
            for (const auto& [key, value] : event.partnerParameters)
                if (key == "level_name") name = value;
            // Events that carry no level name are not level events and are left out.
            if (name.empty()) continue;
            // A token that is neither the start nor the completion token is taken for a milestone,
            // so this holds only while no other kind of event carries a level name.
            const char* kind = event.token == OrvelAdjustEventTokens::LEVEL_STARTED()     ? "start:"
                               : event.token == OrvelAdjustEventTokens::LEVEL_COMPLETED() ? "complete:"
                                                                                          : "ltv:";
            out.push_back(kind + name);
        }
        return out;
    }

    engine::Runtime rt;
    std::shared_ptr<platform::ScriptedAttribution> attribution = std::make_shared<platform::ScriptedAttribution>();
    engine::Image* bar = nullptr;
    engine::Text* text = nullptr;
    LevelManager* level = nullptr;
};

TEST(LevelManagerDurationTest, DurationsGrowWithTheLevel) {
    // Mostly the first and last levels of the bands that share a duration, such as 60 s for levels
    // 1 to 3 and 180 s for 4 and 5. From 71 on it stays at 1200 s. Numbers below 1 get 300 s,
    // which is more than level 1 has.
    const std::pair<int, float> cases[] = {
        {-3, 300}, {0, 300},   {1, 60},    {3, 60},    {4, 180},   {5, 180},   {6, 300},   {10, 300},
        {11, 420}, {20, 420},  {21, 480},  {30, 480},  {31, 600},  {41, 720},  {50, 720},  {51, 900},
        {60, 900}, {61, 1020}, {70, 1020}, {71, 1200}, {500, 1200},
    };
    for (const auto& [levelNumber, seconds] : cases)
        EXPECT_EQ(LevelManager::GetLevelDuration(levelNumber), seconds) << "level " << levelNumber;
}

TEST_F(LevelManagerTest, AFreshInstallStartsLevelOneAndStoresNothingUntilPaused) {
    Create();
    // A step of zero lets the manager start without using up any time, so the remaining time is
    // exactly 60.
    rt.Step(0);

    EXPECT_EQ(level->currentLevel, 1);
    EXPECT_EQ(level->remainingTime, 60);
    EXPECT_EQ(text->text, "Level 1");
    EXPECT_EQ(LevelEvents(), Strings{"start:1"});

    rt.Advance(15, 0.25f);
    EXPECT_NEAR(bar->fillAmount, 0.5f, 0.01f);  // a quarter of the level fills half the bar
    // A resume arrives through the same queue as a pause but must store nothing.
    rt.QueuePause(false);
    rt.Step(0.25f);
    EXPECT_FALSE(PlayerPrefsPro::HasKey(LevelManager::LevelKey));
    EXPECT_FALSE(PlayerPrefsPro::HasKey(LevelManager::TimeKey));

    // 15.25 s have passed, so 60 - 15.25 = 44.75 is stored. Had the frame's own step been counted
    // first, it would be 44.5.
    rt.QueuePause(true);
    rt.Step(0.25f);
    EXPECT_EQ(PlayerPrefsPro::GetInt(LevelManager::LevelKey), 1);
    EXPECT_NEAR(PlayerPrefsPro::GetFloat(LevelManager::TimeKey), 44.75f, 0.01f);  // the pause comes before the frame's step
}

TEST_F(LevelManagerTest, TheStoredStateIsReadWithinItsBounds) {
    struct Case {
        const char* name;
        bool hasLevel, hasTime;
        int storedLevel;
        float storedTime;
        int level;
        float remaining;
        Strings events;
    };
    // Without both keys the game begins afresh and sends a start event; with both, the level is
    // resumed and no event is sent. A level below 1 becomes 1 and keeps its stored time, and a
    // time above the level's duration is cut down to it, here 999 to 180.
    const Case cases[] = {
        {"only the level", true, false, 5, 0, 1, 60, {"start:1"}},
        {"only the time", false, true, 0, 20, 1, 60, {"start:1"}},
        {"level 0", true, true, 0, 30, 1, 30, {}},
        {"a negative level", true, true, -2, 10, 1, 10, {}},
        {"time above the duration", true, true, 4, 999, 4, 180, {}},
        {"a level in progress", true, true, 12, 100, 12, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new runtime becomes the current one, which the static preference calls below then
        // write to.
        engine::Runtime own;
        own.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
        own.SetService<platform::Attribution>(attribution);
        // The attribution service is shared by all cases, so events of the previous case must be
        // cleared.
        attribution->events.clear();
        own.SetService<platform::CryptoRandom>(std::make_shared<platform::SeededCryptoRandom>(5));
        if (c.hasLevel) PlayerPrefsPro::SetInt(LevelManager::LevelKey, c.storedLevel);
        if (c.hasTime) PlayerPrefsPro::SetFloat(LevelManager::TimeKey, c.storedTime);
        auto& manager = own.CreateObject("LevelManager").AddComponent<LevelManager>();
        own.Step(0);

        EXPECT_EQ(manager.currentLevel, c.level);
        EXPECT_EQ(manager.remainingTime, c.remaining);
        EXPECT_EQ(manager.currentLevelDuration, LevelManager::GetLevelDuration(c.level));
        EXPECT_EQ(LevelEvents(), c.events);
        // The case's runtime is about to be destroyed, so the fixture's must be made current
        // again.
        rt.MakeCurrent();
    }
}

TEST_F(LevelManagerTest, AStoredNegativeTimeEndsTheLevelInTheFirstFrame) {
    // Only the upper bound is applied to a stored time. Minus 5 is kept as it is, level 7 ends at
    // once, and level 8 starts with its full 300 s, the deficit not being carried over.
    Store(7, -5);
    Create();
    rt.Step(0.1f);

    EXPECT_EQ(level->currentLevel, 8);
    EXPECT_EQ(level->remainingTime, 300);
    EXPECT_EQ(LevelEvents(), (Strings{"complete:7", "start:8"}));
}

TEST_F(LevelManagerTest, TheNextLevelStartsWithItsFullDurationAndIsSaved) {
    struct Case {
        int from;
        float duration;  // of the next level
    };
    // Levels 3, 5, 10 and 70 are the last of their band, so the duration changes with the next
    // level. Level 71 is already in the final band and keeps 1200 s.
    const Case cases[] = {{3, 180}, {5, 300}, {10, 420}, {70, 1200}, {71, 1200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        attribution->events.clear();
        // The first step leaves 0.05 s and the second takes it to -0.2 s, which ends the level.
        Store(c.from, 0.3f);
        Create();
        rt.Step(0.25f);
        rt.Step(0.25f);

        EXPECT_EQ(level->currentLevel, c.from + 1);
        EXPECT_EQ(level->remainingTime, c.duration);  // the overdrawn 0.2 s are dropped
        EXPECT_EQ(text->text, "Level " + std::to_string(c.from + 1));
        EXPECT_EQ(PlayerPrefsPro::GetInt(LevelManager::LevelKey), c.from + 1);
        EXPECT_EQ(PlayerPrefsPro::GetFloat(LevelManager::TimeKey), c.duration);
        EXPECT_EQ(LevelEvents(), (Strings{"complete:" + std::to_string(c.from), "start:" + std::to_string(c.from + 1)}));
        // Removes the old manager before the next case, as two of them in one runtime would both
        // count down and send events. The empty step lets the removal take effect.
        rt.Destroy(level->gameObject());
        rt.Step(0);
    }
}

TEST_F(LevelManagerTest, TheTimerRunsWhileGameTimeIsPaused) {
    Create();
    // Stops scaled time, so rt.time.time stays at 0 while the level timer still uses up its 60 s.
    rt.time.timeScale = 0;
    rt.Advance(60.25, 0.25f);

    EXPECT_EQ(level->currentLevel, 2);
    EXPECT_EQ(rt.time.time, 0);
}

TEST_F(LevelManagerTest, AMilestoneLevelSendsTheLtvEventAndNeverThePlainCompletion) {
    struct Case {
        const char* name;
        bool collector;
        bool milestone;
        Strings events;
    };
    // The milestone event takes the place of the plain completion instead of being added to it.
    // When the collector has no token for the level, or there is no collector, the plain one is
    // sent.
    const Case cases[] = {
        {"milestone", true, true, {"start:1", "ltv:1", "start:2"}},
        {"no milestone", true, false, {"start:1", "complete:1", "start:2"}},
        {"no collector", false, false, {"start:1", "complete:1", "start:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Runtime own;
        own.SetService<platform::KeyValueStorage>(std::make_shared<platform::MemoryStorage>());
        own.SetService<platform::Attribution>(attribution);
        own.SetService<platform::CryptoRandom>(std::make_shared<platform::SeededCryptoRandom>(5));
        attribution->events.clear();
        if (c.collector) {
            auto& collector = own.CreateObject("LtvCollector").AddComponent<AdjustLtvCollector>();
            // The lookup is keyed by the level number as text, and it is already filled once the
            // component has been added.
            if (!c.milestone) collector.adjustLevelCompleteTokenLookup.erase("1");
        }
        own.CreateObject("LevelManager").AddComponent<LevelManager>();
        own.Advance(60.25, 0.25f);

        EXPECT_EQ(LevelEvents(), c.events);
        rt.MakeCurrent();
    }
}

TEST_F(LevelManagerTest, AddLevelsAdvancesOneLevelPerFrameAndSavesAtTheEnd) {
    Create();
    rt.Step(0);
    Strings seen;
    level->AddLevels(3, [&](int newLevel) { seen.push_back(std::to_string(newLevel)); });
    // The first level is added inside the call itself, and the other two follow one per frame. The
    // callback gets the new level number each time, so seen must outlive those frames.
    EXPECT_EQ(seen, Strings{"2"});
    rt.Step(0.1f);
    rt.Step(0.1f);

    EXPECT_EQ(seen, (Strings{"2", "3", "4"}));
    EXPECT_EQ(level->currentLevel, 4);
    EXPECT_EQ(PlayerPrefsPro::GetInt(LevelManager::LevelKey), 4);
}

}  // namespace
