/*
 * Runs the game controller inside the shared fixture and watches it through the event bus, the
 * storage and the scene objects. Tests fill AllJuggles by hand, step frames, and then check when
 * the patterns begin, where the spawn point stands, how the roster is tidied and how often the
 * game is saved. Since the controller acts while frames run, a change to data or state is read
 * back only after a step.
 */
#include "game/state/GameManager.h"

#include <gtest/gtest.h>

#include <any>
#include <map>
#include <string>
#include <vector>

#include "game/state/EventManager.h"
#include "store/PlayerPrefsPro.h"
#include "tests/support/GameFixture.h"

namespace Tamber {
namespace {

/// Notes the frame of every OnPatternBegin and every whistle.
struct BusSpy {
    // Nothing takes these handlers out again, so a spy must stay alive while the test still steps
    // frames. It has to be created before the first step to catch what happens at start.
    explicit BusSpy(engine::Runtime& runtime) : rt(runtime) {
        EventManager::AddHandler(GameEvent::OnPatternBegin, Handler0(this, &BusSpy::OnPatternBegin));
        EventManager::AddHandler(GameEvent::OnPlaySound, Handler1(this, &BusSpy::OnPlaySound));
    }
    void OnPatternBegin() { beginFrames.push_back(rt.time.frameCount); }
    void OnPlaySound(const EventArg& name) { sounds[std::any_cast<std::string>(name)]++; }

    engine::Runtime& rt;
    std::vector<int64_t> beginFrames;
    std::map<std::string, int> sounds;
};

/// Counts the frames in which components update.
class FrameCounter : public engine::Component {
public:
    void Update() override { updates++; }
    int updates = 0;
};

class GameManagerTest : public testing::GameFixture {
protected:
    engine::GameObject& AddJuggle(const std::string& name) {
        engine::GameObject& juggle = rt.CreateObject(name);
        // The roster is filled directly with a bare object, without going through any spawning
        // code of the controller.
        manager->AllJuggles.push_back(juggle);
        return juggle;
    }
    std::vector<std::string> RosterNames() const {
        std::vector<std::string> out;
        // An entry tests false once its object is destroyed, so the name is read only from live
        // ones.
        for (const auto& j : manager->AllJuggles) out.push_back(j ? j->name : "<gone>");
        return out;
    }
    float SpawnHeight() const { return manager->SpawnPoint->transform().position().y; }
};

TEST_F(GameManagerTest, ReturningPlayerGetsThePatternsAtStartBeforeTheFirstUpdate) {
    // With this entry stored, one juggler is enough; without it the patterns wait for a fourth, as
    // the next test shows.
    PlayerPrefsPro::SetInt("PatternBegin", 1);
    BusSpy spy(rt);
    auto& counter = Add<FrameCounter>("Counter");
    int updatesAtBegin = -1;
    struct Probe {
        FrameCounter* counter;
        int* seen;
        void OnPatternBegin() { *seen = counter->updates; }
    } probe{&counter, &updatesAtBegin};
    EventManager::AddHandler(GameEvent::OnPatternBegin, Handler0(&probe, &Probe::OnPatternBegin));
    AddJuggle("J1");
    StepFrames(3);
    EXPECT_EQ(spy.beginFrames, (std::vector<int64_t>{1}));
    // The count is taken inside the broadcast, so 0 means that no component had updated yet when
    // the patterns began in frame 1.
    EXPECT_EQ(updatesAtBegin, 0);
}

TEST_F(GameManagerTest, FourthJugglerStartsThePatternsOnceAndSavesAtOnce) {
    BusSpy spy(rt);
    for (int i = 0; i < 3; i++) AddJuggle("J" + std::to_string(i));
    StepFrames(10);
    EXPECT_TRUE(spy.beginFrames.empty());

    manager->CancelInvoke();  // no autosave: only the pattern start may flush now
    AddJuggle("J3");
    int flushes = storage->FlushCount();
    // The step below raises the frame count by one before the handler reads it, so the event
    // should carry this number.
    int64_t frame = rt.time.frameCount + 1;
    StepFrames(1);
    EXPECT_EQ(spy.beginFrames, (std::vector<int64_t>{frame}));
    EXPECT_EQ(PlayerPrefsPro::GetInt("PatternBegin"), 1);
    EXPECT_GT(storage->FlushCount(), flushes);  // saved in that frame, not at a later autosave

    // A fifth juggler still meets the condition, yet 30 more frames must not bring a second
    // broadcast.
    AddJuggle("J4");
    StepFrames(30);
    EXPECT_EQ(spy.beginFrames.size(), 1u);
}

TEST_F(GameManagerTest, SpawnPointStandsOnTheCurrentFloorAndAtGroundInTheBonus) {
    data.FloorCount = 5;
    // The controller is to replace only the height: x and z keep 2 and -3, while y becomes 14.92
    // for floor 5.
    manager->SpawnPoint->transform().SetLocalPosition({2, 0, -3});
    StepFrames(1);
    EXPECT_NEAR(SpawnHeight(), 14.92f, 1e-4f);
    EXPECT_FLOAT_EQ(manager->SpawnPoint->transform().position().x, 2);
    EXPECT_FLOAT_EQ(manager->SpawnPoint->transform().position().z, -3);
    EXPECT_TRUE(manager->Skyscraper->activeSelf());
    EXPECT_FALSE(manager->Stadium->activeSelf());

    // The broadcast changes the state; the step after it lets the controller move the spawn point
    // and swap skyscraper and stadium.
    EventManager::Broadcast(GameEvent::OnBonus);
    StepFrames(1);
    EXPECT_EQ(manager->gameStateEnum, GameState::BonusState);
    EXPECT_FLOAT_EQ(SpawnHeight(), 0);
    EXPECT_FALSE(manager->Skyscraper->activeSelf());
    EXPECT_TRUE(manager->Stadium->activeSelf());

    EventManager::Broadcast(GameEvent::OnBonusExit);
    StepFrames(1);
    EXPECT_NEAR(SpawnHeight(), 14.92f, 1e-4f);
    EXPECT_TRUE(manager->Skyscraper->activeSelf());
}

TEST_F(GameManagerTest, DestroyedJugglerLeavesTheRosterNextFrameKeepingTheOrder) {
    AddJuggle("A");
    engine::GameObject& b = AddJuggle("B");
    AddJuggle("C");
    StepFrames(1);
    rt.Destroy(b);
    StepFrames(2);
    // A dead entry still in the roster would show up here as "<gone>" between A and C.
    EXPECT_EQ(RosterNames(), (std::vector<std::string>{"A", "C"}));
}

TEST_F(GameManagerTest, RefereeWhistlesAreDrawnEvenly) {
    BusSpy spy(rt);
    Boot();
    constexpr int kCalls = 4000;
    for (int i = 0; i < kCalls; i++) manager->RandomRefereeSound();
    // This must hold before the loop, because reading the map with a missing name would insert it
    // with 0. It also fails if a sound of another name was sent since the spy was registered.
    ASSERT_EQ(spy.sounds.size(), 4u);
    // Each name is expected 1000 times in 4000 calls, and 900 to 1100 are accepted.
    for (const char* name : {"Referee1", "Referee2", "Referee3", "Referee4"})
        EXPECT_NEAR(spy.sounds[name], static_cast<double>(kCalls / 4), 100)
            << name;  // about 4.5 standard deviations
}

TEST_F(GameManagerTest, AutosaveFlushesTheStoreEveryTenthOfASecond) {
    StepFrames(1);
    int flushes = storage->FlushCount();
    StepSeconds(1.0);
    EXPECT_NEAR(storage->FlushCount() - flushes, 10, 1);
    // The autosave writes the record itself.
    data.totalMoney = 1234;
    // At ten saves a second, 0.2 s holds at least one autosave that sees the new amount.
    StepSeconds(0.2);
    EXPECT_NE(PlayerPrefsPro::GetString("GameData").find("1234"), std::string::npos);
}

TEST_F(GameManagerTest, ManParticleSpawnPuffsOverBothPlayersOfEveryJuggler) {
    Boot();
    for (int i = 0; i < 2; i++) {
        engine::GameObject& juggle = rt.Instantiate("JugglePrefab", {10.0f * static_cast<float>(i), 0, 0},
                                                    engine::Quaternion::Identity());
        manager->AllJuggles.push_back(juggle);
    }
    manager->ManParticleSpawn();
    std::vector<engine::GameObject*> puffs;
    for (engine::GameObject* obj : rt.Objects())
        if (obj->name == "MergeSmoke") puffs.push_back(obj);
    ASSERT_EQ(puffs.size(), 4u);
    // The jugglers stand at x 0 and 10, with a player 5 to either side. The first puff is
    // therefore at 0 - 5 = -5 and the last at 10 + 5 = 15.
    EXPECT_FLOAT_EQ(puffs[0]->transform().position().x, -5);
    EXPECT_FLOAT_EQ(puffs[0]->transform().position().y, 1.5f);
    EXPECT_FLOAT_EQ(puffs[3]->transform().position().x, 15);
    EXPECT_FLOAT_EQ(puffs[0]->transform().localScale.x, 0.5f);
    StepSeconds(1.05);
    for (engine::GameObject* obj : rt.Objects()) EXPECT_NE(obj->name, "MergeSmoke");
}

TEST_F(GameManagerTest, InstanceIsCachedUntilItsComponentIsDestroyed) {
    Boot();
    EXPECT_EQ(GameManager::Instance(), manager);
    // A cached controller is returned without a new search, even while inactive.
    manager->gameObject().SetActive(false);
    auto& second = Add<GameManager>("SecondGameManager");
    EXPECT_EQ(GameManager::Instance(), manager);

    rt.Destroy(manager->gameObject());
    // Destruction takes effect during a step, so the cached controller is given up only after this
    // frame. The next call searches again and finds the second one.
    StepFrames(1);
    EXPECT_EQ(GameManager::Instance(), &second);
    rt.Destroy(second.gameObject());
    StepFrames(1);
    EXPECT_EQ(GameManager::Instance(), nullptr);
}

}  // namespace
}  // namespace Tamber
