/*
 * Plays floor moves on a full tower and follows them from the broadcast to the last puff of smoke.
 * Build() makes the floors, arrows and jugglers and boots the game; Move() then changes the record
 * and the spawn point and broadcasts the direction, in that order, and FloorManager animates the
 * rest. The tests sample the move at half time, at landing and afterwards. The _isFloorReady flag
 * is false for as long as a floor is moving.
 */
#include <gtest/gtest.h>

#include <any>
#include <map>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "game/state/EventManager.h"
#include "game/floors/FloorManager.h"
#include "game/state/GameManager.h"
#include "game/floors/OfficeFloor.h"
#include "store/PlayerPrefsPro.h"
#include "tests/support/GameFixture.h"

namespace Tamber {
namespace {

// Counts sounds by name. The registered handler carries this object's address, so the destructor
// takes it off again before the spy goes out of scope.
struct SoundSpy {
    SoundSpy() { EventManager::AddHandler(GameEvent::OnPlaySound, Handler1(this, &SoundSpy::OnPlaySound)); }
    ~SoundSpy() {
        EventManager::RemoveHandler(GameEvent::OnPlaySound, Handler1(this, &SoundSpy::OnPlaySound));
    }
    void OnPlaySound(const EventArg& name) { sounds[std::any_cast<std::string>(name)]++; }
    std::map<std::string, int> sounds;
};

class FloorManagerTest : public testing::GameFixture {
protected:
    // Floors stand 3.73 apart; each has one puff point 2 units in from its corner.
    void Build(int floorCount) {
        data.FloorCount = floorCount;
        data.FloorIndex = floorCount;
        floors = &Add<FloorManager>("FloorManager");
        // All the floors exist from the start and just the first is active, so any other visible
        // floor was shown by FloorManager.
        for (int i = 0; i < FloorManager::kTopFloor; i++) {
            engine::GameObject& floor = rt.CreateObject("Floor" + std::to_string(i + 1));
            floor.transform().SetLocalPosition({0, static_cast<float>(i) * GameManager::kFloorHeight, 0});
            auto& office = floor.AddComponent<OfficeFloor>();
            // The puff point is a child of its floor, so its world height follows the floor: 3.73
            // for floor 2 once landed.
            engine::GameObject& point = rt.CreateObject("Puff", &floor);
            point.transform().SetLocalPosition({2, 0, 2});
            office.particleSpawnPoints.push_back(point);
            floor.SetActive(i == 0);
            floors->AllFloors.push_back(floor);
        }
        up = &rt.CreateObject("ButtonFloorUp").AddComponent<engine::Animator>();
        down = &rt.CreateObject("ButtonFloorDown").AddComponent<engine::Animator>();
        floors->ButtonFloorUp = up->gameObject();
        floors->ButtonFloorDown = down->gameObject();
        for (int i = 0; i < 2; i++) {
            engine::GameObject& juggle = rt.Instantiate("JugglePrefab", {}, engine::Quaternion::Identity());
            manager->AllJuggles.push_back(juggle);
        }
        // Boot() comes last because the manager sets up floors and spawn point at start, from the
        // lists and the record filled in above.
        Boot();
    }
    // Floors are numbered from 1 and the list from 0. The number must be at least 1, as 0 would
    // wrap to a huge index.
    engine::GameObject& FloorObject(int number) {
        return *floors->AllFloors[static_cast<size_t>(number - 1)];
    }
    float LocalY(int number) { return FloorObject(number).transform().localPosition.y; }
    static float Home(int number) { return static_cast<float>(number - 1) * GameManager::kFloorHeight; }
    // True only when every juggler exists and is active; a single hidden one makes it false.
    bool JugglersShown() const {
        for (auto& j : manager->AllJuggles)
            if (!j || !j->activeSelf()) return false;
        return true;
    }
    // Leaves out puffs already marked as destroyed, which stay readable until the runtime removes
    // them.
    std::vector<engine::GameObject*> Smoke() const {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* obj : rt.Objects())
            if (obj->name == "MergeSmoke" && !obj->IsDestroyed()) out.push_back(obj);
        return out;
    }
    // What the floor arrows of the panel do before the move is animated.
    void Move(int to) {
        // The direction has to be worked out before FloorCount is overwritten.
        bool upward = to > data.FloorCount;
        data.FloorCount = to;
        manager->SpawnPointUpdate();
        EventManager::Broadcast(upward ? GameEvent::OnFloorUp : GameEvent::OnFloorDown);
    }

    FloorManager* floors = nullptr;
    engine::Animator* up = nullptr;
    engine::Animator* down = nullptr;
};

TEST_F(FloorManagerTest, StartShowsEveryFloorUpToTheCurrentOneAtOnce) {
    Build(3);
    for (int n = 1; n <= 4; n++) EXPECT_EQ(FloorObject(n).activeSelf(), n <= 3) << n;
    EXPECT_EQ(manager->activeFloor.Get(), &FloorObject(3));
    EXPECT_FLOAT_EQ(manager->SpawnPoint->transform().position().y, 2 * GameManager::kFloorHeight);
    EXPECT_FLOAT_EQ(LocalY(3), Home(3));
}

TEST_F(FloorManagerTest, ArrowsStayUntouchedUntilUnlockedThenFollowTheFloor) {
    Build(1);
    // Opposite of what the first floor asks for, so a premature write shows.
    up->SetBool("Active", false);
    down->SetBool("Active", true);
    StepSeconds(1);
    EXPECT_FALSE(up->GetBool("Active"));
    EXPECT_TRUE(down->GetBool("Active"));

    PlayerPrefsPro::SetInt("NextFloorAvailable", 1);
    struct Case {
        int floor;
        bool up, down;
    };
    // Up is offered below floor 20 and down above floor 1, so the two ends of the tower each lose
    // one arrow.
    for (Case c : {Case{1, true, false}, Case{2, true, true}, Case{19, true, true}, Case{20, false, true}}) {
        data.FloorCount = c.floor;
        // The arrows are refreshed on a timer, so each new floor needs a short wait before they
        // are read.
        StepSeconds(0.06);
        EXPECT_EQ(up->GetBool("Active"), c.up) << "floor " << c.floor;
        EXPECT_EQ(down->GetBool("Active"), c.down) << "floor " << c.floor;
    }
}

TEST_F(FloorManagerTest, MovingUpDropsTheNewFloorAndBringsTheJugglersBackAfterLanding) {
    Build(1);
    SoundSpy spy;
    Move(2);
    EXPECT_FALSE(manager->_isFloorReady);
    EXPECT_TRUE(FloorObject(2).activeSelf());
    // Checked straight after the broadcast: floor 2 is already lifted to 3.73 + 20 = 23.73, before
    // any frame has moved it.
    EXPECT_FLOAT_EQ(LocalY(2), Home(2) + 20);
    EXPECT_EQ(manager->activeFloor.Get(), &FloorObject(2));
    EXPECT_FALSE(JugglersShown());

    StepSeconds(0.2);
    EXPECT_NEAR(LocalY(2), Home(2) + 10, 0.5f);  // linear: half way at half time
    EXPECT_FALSE(manager->_isFloorReady);

    // The drop takes 0.4 s; the extra frame makes sure the landing has been handled despite
    // rounding in the summed time.
    StepSeconds(0.2 + kDt);
    EXPECT_FLOAT_EQ(LocalY(2), Home(2));
    EXPECT_TRUE(manager->_isFloorReady);
    EXPECT_EQ(spy.sounds["SoundFloorUp"], 1);
    std::vector<engine::GameObject*> puffs = Smoke();
    ASSERT_EQ(puffs.size(), 1u);
    engine::Vector3 puff = puffs[0]->transform().position();
    EXPECT_FLOAT_EQ(puff.x, 2);
    // The puff appears 1.5 above its spawn point, at 3.73 + 1.5 = 5.23.
    EXPECT_FLOAT_EQ(puff.y, Home(2) + 1.5f);
    EXPECT_FLOAT_EQ(puffs[0]->transform().localScale.x, 0.5f);
    EXPECT_FALSE(JugglersShown());

    // The jugglers' return runs on real time: a paused game does not hold it back.
    rt.time.timeScale = 0;
    // These waits put the jugglers' return between 0.15 s and 0.25 s after the landing checks.
    StepSeconds(0.15);
    EXPECT_FALSE(JugglersShown());
    StepSeconds(0.1);
    EXPECT_TRUE(JugglersShown());
    EXPECT_EQ(Smoke().size(), 1u + 2 * 2);  // the floor's puff plus both players of both jugglers

    rt.time.timeScale = 1;
    StepSeconds(1.1);
    EXPECT_TRUE(Smoke().empty());
}

TEST_F(FloorManagerTest, MovingDownLiftsTheFloorAwayThenHidesItAtItsPlace) {
    Build(2);
    SoundSpy spy;
    Move(1);
    EXPECT_FALSE(manager->_isFloorReady);
    // Going down mirrors going up: the sound comes at the start, and the lower floor is already
    // active beneath the one that lifts off.
    EXPECT_EQ(spy.sounds["SoundFloorDown"], 1);
    EXPECT_EQ(manager->activeFloor.Get(), &FloorObject(1));
    EXPECT_FALSE(JugglersShown());

    StepSeconds(0.2);
    EXPECT_NEAR(LocalY(2), Home(2) + 10, 0.5f);
    EXPECT_TRUE(FloorObject(2).activeSelf());

    StepSeconds(0.2 + kDt);
    EXPECT_TRUE(manager->_isFloorReady);
    EXPECT_FALSE(FloorObject(2).activeSelf());
    // Once hidden, the floor is back at its own height instead of 20 above it.
    EXPECT_FLOAT_EQ(LocalY(2), Home(2));
    EXPECT_TRUE(JugglersShown());
    // The jugglers return as the move ends, without the pause of the way up, and the floor leaves
    // no puff of its own: 2 jugglers with 2 players make 4.
    EXPECT_EQ(Smoke().size(), 2u * 2);
    EXPECT_TRUE(FloorObject(1).activeSelf());
}

TEST_F(FloorManagerTest, HandlersLeaveWithTheComponent) {
    Build(1);
    // With the manager disabled the broadcast finds no listener there: the record moves to floor
    // 2, but no floor is shown and the ready flag never drops.
    floors->SetEnabled(false);
    Move(2);
    EXPECT_TRUE(manager->_isFloorReady);
    EXPECT_FALSE(FloorObject(2).activeSelf());
}

}  // namespace
}  // namespace Tamber
