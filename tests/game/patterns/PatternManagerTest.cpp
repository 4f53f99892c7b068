/*
 * Runs the pattern manager on a roster of template jugglers and reads the layout back from their
 * animators. A pattern gives each juggler a start position in the animation cycle, while
 * RandomAnimType picks the animation state they share. Some tests call the manager's methods
 * directly to check one step; others broadcast on the event bus or let time run, so that the
 * countdown does the work. Saved keys and flush counts show which patterns open something in the
 * game.
 */
#include "game/patterns/PatternManager.h"

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "game/state/EventManager.h"
#include "game/state/GameManager.h"
#include "game/roster/JuggleController.h"
#include "platform/Vibration.h"
#include "store/PlayerPrefsPro.h"
#include "tests/support/GameFixture.h"

namespace Tamber {
namespace {

class FakeVibration : public platform::Vibration {
public:
    void Init() override {}
    // Keeps the durations in call order, so a test can check both how often and how long the
    // device buzzed.
    void Vibrate(int milliseconds) override { buzzes.push_back(milliseconds); }
    void VibratePop() override {}
    void VibratePeek() override { peeks++; }
    bool HasVibrator() override { return true; }
    std::vector<int> buzzes;
    int peeks = 0;
};

/// Records the whistles and the pattern changes broadcast on the bus.
struct BusSpy {
    // The handlers keep this object's address, so a spy must stay where it was built for as long
    // as events are sent.
    explicit BusSpy(engine::Runtime& runtime) : rt(runtime) {
        EventManager::AddHandler(GameEvent::OnPlaySound, Handler1(this, &BusSpy::OnPlaySound));
        EventManager::AddHandler(GameEvent::OnSetNewPattern, Handler0(this, &BusSpy::OnSetNewPattern));
        EventManager::AddHandler(GameEvent::OnPatternBegin, Handler0(this, &BusSpy::OnPatternBegin));
    }
    void OnPlaySound(const EventArg& name) { sounds.push_back(std::any_cast<std::string>(name)); }
    // Stores the game time and not just a count, so the gaps between changes can be measured.
    void OnSetNewPattern() { changes.push_back(rt.time.time); }
    void OnPatternBegin() { begins.push_back(rt.time.time); }

    engine::Runtime& rt;
    std::vector<std::string> sounds;
    std::vector<double> changes;
    std::vector<double> begins;
};

class PatternManagerTest : public testing::GameFixture {
protected:
    PatternManagerTest() {
        // vibration is declared further down but has a default initializer, so it is already set
        // when this body runs.
        rt.SetService<platform::Vibration>(vibration);
        patterns = &Add<PatternManager>("PatternManager");
    }

    /// Jugglers built from the shipped template, put in the roster as the roster would.
    std::vector<engine::GameObject*> AddJuggles(int count) {
        std::vector<engine::GameObject*> made;
        for (int i = 0; i < count; i++) {
            engine::GameObject& juggle = rt.Instantiate("JugglePrefab", {}, engine::Quaternion::Identity());
            manager->AllJuggles.push_back(juggle);
            made.push_back(&juggle);
        }
        return made;
    }

    std::shared_ptr<FakeVibration> vibration = std::make_shared<FakeVibration>();
    PatternManager* patterns = nullptr;
};

struct LayoutCase {
    PatternType pattern;
    // Expected cycle positions in roster order; the length of the list also sets how many jugglers
    // are made.
    std::vector<float> starts;  // one per juggler
};

TEST_F(PatternManagerTest, LaysEachPatternOutFromItsStartTimes) {
    // Circle spreads its jugglers over half a cycle: with eight, the last starts at 7 * 0.5 / 8 =
    // 0.4375. DoubleCircle puts them in pairs, so jugglers 2 and 3 share 0.125. WaveCrash swings
    // around 1 by growing multiples of 0.024, first below and then above: 0.976, 1.048, 0.928.
    // Hypnosis repeats its five steps of 0.02, so the sixth juggler is back at 0.02.
    const LayoutCase cases[] = {
        {PatternType::Harmony, {0, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f}},
        {PatternType::Circle, {0, 0.0625f, 0.125f, 0.1875f, 0.25f, 0.3125f, 0.375f, 0.4375f}},
        {PatternType::DoubleCircle, {0, 0, 0.125f, 0.125f, 0.25f, 0.25f, 0.375f, 0.375f}},
        {PatternType::WaveCrash, {1, 0.976f, 1.048f, 0.928f, 1.096f}},
        {PatternType::Daisy, {0, 0.25f, 0.5f, 0.75f, 1.0f, 1.25f}},
        {PatternType::Hypnosis, {0.02f, 0.04f, 0.06f, 0.08f, 0.1f, 0.02f, 0.04f}},
        {PatternType::SideToSide, {0.025f, 0.025f, 0.025f, 0.025f}},
        {PatternType::Whip, {0, 0.05f, 0.1f, 0.15f}},
        {PatternType::Spiral, {0, 0.1875f, 0.375f, 0.5625f}},
    };
    Boot();
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.pattern));
        // The objects are destroyed through the roster's references, so this has to come before
        // the list is cleared.
        for (auto& j : manager->AllJuggles) rt.Destroy(*j);
        manager->AllJuggles.clear();
        std::vector<engine::GameObject*> juggles = AddJuggles(static_cast<int>(c.starts.size()));
        // Set on all of them, so the check below can see which flags the layout took away.
        for (auto* j : juggles) j->GetComponent<JuggleController>()->_canReorganize = true;
        patterns->patternType = c.pattern;
        patterns->RandomAnimType = 3;
        patterns->OnPatternBegin();
        EXPECT_EQ(patterns->AnimType, "JuggleFloor");
        for (size_t i = 0; i < juggles.size(); i++) {
            auto* anim = juggles[i]->GetComponent<engine::Animator>();
            EXPECT_EQ(anim->currentState(), "JuggleFloor") << "juggler " << i;
            // The cycle position is not wrapped at 1, which is why WaveCrash and Daisy can expect
            // values such as 1.048 and 1.25.
            EXPECT_FLOAT_EQ(static_cast<float>(anim->cyclePosition()), c.starts[i]) << "juggler " << i;
            // One resynchronisation request per layout: only the first juggler may make it.
            EXPECT_EQ(juggles[i]->GetComponent<JuggleController>()->_canReorganize, i == 0) << "juggler " << i;
        }
    }
}

TEST_F(PatternManagerTest, LoopingStartsPlayFromTheFractionOfTheCycle) {
    Boot();
    std::vector<engine::GameObject*> juggles = AddJuggles(5);
    patterns->patternType = PatternType::WaveCrash;
    patterns->OrganizePattern();
    // normalizedTime keeps only the part within the cycle: a start of 1.048 plays from 0.048,
    // while 0.976 stays as it is.
    EXPECT_NEAR(juggles[2]->GetComponent<engine::Animator>()->normalizedTime(), 0.048f, 1e-5f);
    EXPECT_NEAR(juggles[1]->GetComponent<engine::Animator>()->normalizedTime(), 0.976f, 1e-5f);
}

struct GateCase {
    PatternType pattern;
    int juggles;
    const char* key;
};

TEST_F(PatternManagerTest, WaveCrashAndDaisyOpenTheirGatesAndSave) {
    const GateCase cases[] = {
        {PatternType::WaveCrash, 5, "NextFloorAvailable"},
        {PatternType::WaveCrash, 0, "NextFloorAvailable"},  // an empty roster still opens it
        {PatternType::Daisy, 6, "ShopAvailable"},
    };
    Boot();
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.key + std::string(" with ") + std::to_string(c.juggles));
        // Two cases expect the same key, so without this the second would pass on what the first
        // had saved.
        PlayerPrefsPro::DeleteAll();
        manager->AllJuggles.clear();
        AddJuggles(c.juggles);
        patterns->patternType = c.pattern;
        int flushes = storage->FlushCount();
        patterns->OrganizePattern();
        EXPECT_EQ(PlayerPrefsPro::GetInt(c.key), 1);
        // The key must also be flushed to storage; reading it back alone would not show that.
        EXPECT_GT(storage->FlushCount(), flushes);
    }
}

TEST_F(PatternManagerTest, OtherPatternsSaveNothing) {
    Boot();
    AddJuggles(4);
    int flushes = storage->FlushCount();
    for (PatternType p : {PatternType::Harmony, PatternType::Circle, PatternType::SideToSide, PatternType::Hypnosis}) {
        patterns->patternType = p;
        patterns->OrganizePattern();
    }
    EXPECT_EQ(storage->FlushCount(), flushes);
    EXPECT_EQ(PlayerPrefsPro::GetInt("NextFloorAvailable"), 0);
    EXPECT_EQ(PlayerPrefsPro::GetInt("ShopAvailable"), 0);
}

TEST_F(PatternManagerTest, PatternsCycleInOrderAndHypnosisWrapsToHarmony) {
    Boot();
    std::vector<int> seen;
    for (int i = 0; i < 9; i++) {
        patterns->OnSetNewPattern();
        seen.push_back(static_cast<int>(patterns->patternType));
    }
    // Nine changes from Harmony, which is 0, pass through 1 to 8 and come back to 0.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
    EXPECT_EQ(vibration->peeks, 9);
}

TEST_F(PatternManagerTest, UnknownKickStyleKeepsTheLastState) {
    Boot();
    patterns->RandomAnimType = 4;
    patterns->SetAnimType();
    // 4 selects JuggleBicycle and 7 selects nothing, so the name from the call before has to
    // remain.
    patterns->RandomAnimType = 7;
    patterns->SetAnimType();
    EXPECT_EQ(patterns->AnimType, "JuggleBicycle");
}

TEST_F(PatternManagerTest, ReorganizeBeforeThePatternsBeginChangesNothing) {
    Boot();
    std::vector<engine::GameObject*> juggles = AddJuggles(3);
    // Lets the animations run on from their start, so a layout or a restart would show as a
    // changed position.
    StepFrames(6);
    auto* anim = juggles[1]->GetComponent<engine::Animator>();
    double position = anim->cyclePosition();
    patterns->RandomAnimType = 2;
    EventManager::Broadcast(GameEvent::OnReorganizePattern);
    EXPECT_EQ(patterns->AnimType, "JuggleKick");
    EXPECT_EQ(anim->currentState(), "JuggleKick");
    // Compared exactly: the state switches to the new kick style while the jugglers keep their
    // place in the cycle.
    EXPECT_EQ(anim->cyclePosition(), position);
}

TEST_F(PatternManagerTest, ReorganizeAfterThePatternsBeginLaysOutWithoutAdvancing) {
    // Saved before Boot, so the manager starts with the patterns already begun.
    PlayerPrefsPro::SetInt("PatternBegin", 1);
    Boot();
    std::vector<engine::GameObject*> juggles = AddJuggles(4);
    StepFrames(1);
    patterns->patternType = PatternType::Circle;
    patterns->RandomAnimType = 1;
    float cooldown = patterns->NewPatternCooldown;
    EventManager::Broadcast(GameEvent::OnReorganizePattern);
    EXPECT_EQ(patterns->patternType, PatternType::Circle);
    EXPECT_EQ(patterns->NewPatternCooldown, cooldown);
    auto* anim = juggles[3]->GetComponent<engine::Animator>();
    EXPECT_EQ(anim->currentState(), "JuggleHead");
    // With four jugglers the half cycle of Circle is split in steps of 0.125, so the last one
    // starts at 3 * 0.125.
    EXPECT_FLOAT_EQ(static_cast<float>(anim->cyclePosition()), 0.375f);
}

TEST_F(PatternManagerTest, CountdownWaitsForThePatternsThenChangesEveryCooldown) {
    // Written before Boot, so that the manager's countdown starts from it.
    data.NewPatternCooldown = 20;
    BusSpy spy(rt);
    Boot();
    StepSeconds(30);  // fewer than four jugglers: the countdown holds
    EXPECT_TRUE(spy.changes.empty());
    EXPECT_FLOAT_EQ(patterns->NewPatternCooldown, 20);

    AddJuggles(4);
    // Long enough for changes at about 20 and 40 s after the patterns begin, and too short for a
    // third at 60 s.
    StepSeconds(45);
    ASSERT_EQ(spy.begins.size(), 1u);
    ASSERT_EQ(spy.changes.size(), 2u);
    EXPECT_NEAR(spy.changes[0] - spy.begins[0], 20, 0.05);
    EXPECT_NEAR(spy.changes[1] - spy.changes[0], 20, 0.05);
    // Two steps on from Harmony: first Circle, then WaveCrash.
    EXPECT_EQ(patterns->patternType, PatternType::WaveCrash);

    // Each change whistles one of the referee sounds and vibrates for 30 ms.
    ASSERT_EQ(spy.sounds.size(), 2u);
    for (const std::string& s : spy.sounds)
        EXPECT_TRUE(s == "Referee1" || s == "Referee2" || s == "Referee3" || s == "Referee4") << s;
    EXPECT_EQ(vibration->buzzes, (std::vector<int>{30, 30}));
    EXPECT_EQ(vibration->peeks, 2);
}

TEST_F(PatternManagerTest, InactiveManagerIgnoresTheBus) {
    Boot();
    patterns->gameObject().SetActive(false);
    EventManager::Broadcast(GameEvent::OnSetNewPattern);
    EXPECT_EQ(patterns->patternType, PatternType::Harmony);
    patterns->gameObject().SetActive(true);
    EventManager::Broadcast(GameEvent::OnSetNewPattern);
    // One step from Harmony, not two: the broadcast missed while inactive is not made up for
    // later.
    EXPECT_EQ(patterns->patternType, PatternType::Circle);
}

}  // namespace
}  // namespace Tamber
