/*
 * Drives a booted game scene through the roster's event handlers and checks the resulting
 * jugglers, counts, flags and sounds. A test hands StartWith the saved counts per level, steps
 * simulated time, broadcasts events as the buttons would, then reads the manager's list, the floor
 * data and the spy's tallies. Additions and rebuilds change AllJuggles at once, while a merge
 * changes it about 1.3 s later; a short poll copies the roster into counts and merge flags, and a
 * timed lock gives the merge button back. Many checks therefore depend on how long a test steps
 * after an event.
 */
#include "game/roster/JuggleManager.h"

#include <gtest/gtest.h>

#include <any>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/Rendering.h"
#include "game/state/EventManager.h"
#include "game/state/GameManager.h"
#include "game/roster/JuggleController.h"
#include "tests/support/GameFixture.h"

namespace Tamber {
namespace {

using Counts = std::vector<int32_t>;

/// Counts pattern replays and sounds.
struct BusSpy {
    // Subscribes with its own address, so the spy has to stay where it was built; as a fixture
    // member it does.
    BusSpy() {
        EventManager::AddHandler(GameEvent::OnReorganizePattern, Handler0(this, &BusSpy::OnReorganizePattern));
        EventManager::AddHandler(GameEvent::OnPlaySound, Handler1(this, &BusSpy::OnPlaySound));
    }
    void OnReorganizePattern() { reorganizes++; }
    // The payload must hold a std::string, or any_cast throws. A name heard for the first time
    // counts up from zero.
    void OnPlaySound(const EventArg& name) { sounds[std::any_cast<std::string>(name)]++; }

    int reorganizes = 0;
    std::map<std::string, int> sounds;
};

/// Smallest difference between two angles in degrees.
float AngleGap(float a, float b) {
    // fmod of the absolute difference lies in [0, 360), and the longer way round is folded back:
    // 359.9995 against 0 gives 0.0005, so an angle just under a full turn passes as 0.
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180 ? 360 - d : d;
}

class JuggleManagerTest : public testing::GameFixture {
protected:
    /// Boots a scene whose roster is built from these saved counts.
    void StartWith(const Counts& counts) {
        // The counts go in before Boot because the roster is built from them while the scene
        // starts.
        data.floors[1].JuggleTypeCounts = counts;
        roster = &Add<JuggleManager>("JuggleManager");
        Boot();
    }
    JuggleController& Juggle(size_t i) const { return *manager->AllJuggles.at(i)->GetComponent<JuggleController>(); }
    // Roster order, levels as 0 to 4; empty and destroyed entries are skipped, so the result can
    // be shorter than AllJuggles.
    std::vector<int> Levels() const {
        std::vector<int> out;
        for (const auto& j : manager->AllJuggles)
            if (j && !j->IsDestroyed()) out.push_back(static_cast<int>(j->GetComponent<JuggleController>()->juggleType));
        return out;
    }
    // The size check returns from this helper alone, before an index could run past the roster;
    // the calling test goes on with a recorded failure.
    void ExpectAngles(const std::vector<float>& expected) const {
        ASSERT_EQ(manager->AllJuggles.size(), expected.size());
        for (size_t i = 0; i < expected.size(); i++)
            EXPECT_LT(AngleGap(manager->AllJuggles[i]->transform().localEulerAngles().y, expected[i]), 1e-3f)
                << "juggler " << i << " at " << manager->AllJuggles[i]->transform().localEulerAngles().y;
    }
    int CountObjects(const std::string& name) const {
        int n = 0;
        for (engine::GameObject* obj : rt.Objects()) n += obj->name == name && !obj->IsDestroyed();
        return n;
    }
    /// Buys a merge as the merge button does.
    void BuyMerge() {
        manager->_isAvailableToMerge = false;
        EventManager::Broadcast(GameEvent::OnMergeJuggle);
    }
    // Copies the references, so they outlive changes to the list and turn empty once their objects
    // are gone. n must not exceed the roster size.
    std::vector<engine::Ref<engine::GameObject>> FirstJuggles(size_t n) const {
        return {manager->AllJuggles.begin(), manager->AllJuggles.begin() + static_cast<long>(n)};
    }

    BusSpy spy;
    JuggleManager* roster = nullptr;
};

// Saved counts and what they must produce. With n jugglers, the one at index i stands at (n - 1 -
// i) * 180 / n degrees: six give 150 down to 0 in steps of 30, two give 90 and 0.
struct BuildCase {
    Counts counts;
    std::vector<int> levels;
    std::vector<float> angles;
    // Set for a level with three or more jugglers, the fifth included. canMerge also needs a level
    // above to merge into, so {0, 0, 0, 0, 3} sets the last flag and still cannot merge.
    std::vector<bool> bools;
    bool canMerge;
};

class JuggleBuildTest : public JuggleManagerTest, public ::testing::WithParamInterface<BuildCase> {};

TEST_P(JuggleBuildTest, BuildsFromSavedCountsInLevelOrderAroundTheCircleAndPollsTheMergeFlags) {
    const BuildCase& c = GetParam();
    StartWith(c.counts);
    EXPECT_EQ(Levels(), c.levels);
    // Start registers the polls in frame 1; they first run 0.05 s later.
    StepFrames(4);
    EXPECT_EQ(data.JuggleTypeBools, c.bools);
    EXPECT_EQ(manager->_canMerge, c.canMerge);
    // The polls write the counts back from the roster, so an unchanged vector shows that they
    // counted the same jugglers that were built.
    EXPECT_EQ(data.floors[1].JuggleTypeCounts, c.counts);
    StepSeconds(0.4);
    ExpectAngles(c.angles);
    EXPECT_EQ(spy.reorganizes, 1);
    for (const auto& j : manager->AllJuggles) EXPECT_FLOAT_EQ(j->transform().position().y, 0);
}

INSTANTIATE_TEST_SUITE_P(
    SavedCounts, JuggleBuildTest,
    ::testing::Values(
        BuildCase{{3, 0, 2, 0, 1}, {0, 0, 0, 2, 2, 4}, {150, 120, 90, 60, 30, 0}, {true, false, false, false, false}, true},
        BuildCase{{1, 0, 0, 0, 0}, {0}, {0}, {false, false, false, false, false}, false},
        BuildCase{{0, 2, 0, 0, 0}, {1, 1}, {90, 0}, {false, false, false, false, false}, false},
        BuildCase{{3, 0, 0, 0, 0}, {0, 0, 0}, {120, 60, 0}, {true, false, false, false, false}, true},
        BuildCase{{0, 0, 0, 0, 3}, {4, 4, 4}, {120, 60, 0}, {false, false, false, false, true}, false}));

TEST_F(JuggleManagerTest, MergeTakesTheFirstThreeOfTheLowestLevelAndLeavesOneOfTheNext) {
    // Both levels hold three or more, so this also decides which goes first: 4 - 3 leaves one
    // first-level juggler, and 3 + 1 makes four of the second.
    StartWith({4, 3, 0, 0, 0});
    StepFrames(4);
    ASSERT_TRUE(manager->_canMerge);
    auto three = FirstJuggles(3);
    engine::Ref<engine::GameObject> fourth = manager->AllJuggles[3];
    BuyMerge();
    EXPECT_TRUE(roster->_canMergeCooldown);
    EXPECT_FLOAT_EQ(roster->MergeActiveCooldown, 1.5f);
    EXPECT_TRUE(Juggle(0).SpawnEnable);
    EXPECT_FALSE(Juggle(1).SpawnEnable);
    EXPECT_FALSE(Juggle(2).SpawnEnable);
    EXPECT_TRUE(Juggle(3).anim->enabled()) << "the fourth first-level juggler is not part of the merge";

    // The three run to the centre and spin; they still stand and count until about 1.3 s.
    StepSeconds(1.2);
    for (const auto& j : three) {
        ASSERT_TRUE(j);
        auto* juggle = j->GetComponent<JuggleController>();
        EXPECT_FALSE(juggle->anim->enabled());
        EXPECT_FALSE(juggle->CurrentBall->GetComponent<engine::Renderer>()->enabled());
        EXPECT_NEAR(juggle->Man1->transform().localPosition.x, -1, 1e-4);
        EXPECT_NEAR(juggle->Man2->transform().localPosition.x, 1, 1e-4);
    }
    EXPECT_EQ(data.floors[1].JuggleTypeCounts, (Counts{4, 3, 0, 0, 0}));
    EXPECT_FALSE(manager->_isAvailableToMerge);

    // Now 1.4 s after the purchase: past the end of the merge at about 1.3 s, still short of the
    // 1.5 s lock.
    StepSeconds(0.2);
    for (const auto& j : three) EXPECT_FALSE(j);
    EXPECT_TRUE(manager->_isAvailableToMerge) << "stage 3 releases the button before the lock does";
    EXPECT_EQ(CountObjects("MergeSmoke"), 1);
    EXPECT_EQ(spy.sounds["MergeSound"], 1);

    StepSeconds(1.0);
    EXPECT_EQ(Levels(), (std::vector<int>{0, 1, 1, 1, 1}));
    // Index 3 has become index 0 as the three before it left; the merged juggler was appended,
    // hence Juggle(4) below.
    EXPECT_TRUE(manager->AllJuggles[0] == fourth);
    EXPECT_EQ(data.floors[1].JuggleTypeCounts, (Counts{1, 4, 0, 0, 0}));
    EXPECT_TRUE(manager->_canMerge) << "four second-level jugglers can merge next";
    EXPECT_FALSE(roster->_canMergeCooldown);
    EXPECT_EQ(CountObjects("MergeSmoke"), 0);
    ExpectAngles({144, 108, 72, 36, 0});
    JuggleController& merged = Juggle(4);
    EXPECT_FALSE(merged.SpawnEnable);
    EXPECT_FLOAT_EQ(merged.Man1->transform().localPosition.x, -5);
    EXPECT_FLOAT_EQ(merged.Man2->transform().localPosition.x, 5);
    EXPECT_EQ(spy.reorganizes, 2) << "the build, then the replay 0.5 s after the merge";
}

class JuggleNoMergeTest : public JuggleManagerTest, public ::testing::WithParamInterface<Counts> {};

// The two rosters fail for different reasons: {2, 2, 0, 0, 0} has no level with three, and {0, 0,
// 0, 0, 3} has three but nothing above the fifth level.
TEST_P(JuggleNoMergeTest, MergeWithoutAMergeableLevelChangesNothing) {
    StartWith(GetParam());
    StepFrames(4);
    ASSERT_FALSE(manager->_canMerge);
    auto before = FirstJuggles(manager->AllJuggles.size());
    BuyMerge();
    // Nothing merges; the lock only gives back the merge flag the purchase took, at once.
    EXPECT_EQ(roster->MergeActiveCooldown, 0);
    StepFrames(1);
    EXPECT_TRUE(manager->_isAvailableToMerge);
    EXPECT_FALSE(roster->_canMergeCooldown);
    StepSeconds(2);
    EXPECT_EQ(FirstJuggles(manager->AllJuggles.size()), before);
    for (const auto& j : before) EXPECT_TRUE(j->GetComponent<JuggleController>()->anim->enabled());
    EXPECT_EQ(data.floors[1].JuggleTypeCounts, GetParam());
    EXPECT_EQ(CountObjects("MergeSmoke"), 0);
}

INSTANTIATE_TEST_SUITE_P(NoThreeBelowTheTop, JuggleNoMergeTest,
                         ::testing::Values(Counts{2, 2, 0, 0, 0}, Counts{0, 0, 0, 0, 3}));

TEST_F(JuggleManagerTest, MergeOnStaleFlagsWithFewerThanThreeMergesNothingAndTheLockReleasesTheButton) {
    StartWith({2, 0, 0, 0, 0});
    // One frame registers the polls without running them, so they cannot correct the false flags
    // before the purchase.
    StepFrames(1);
    // Flags a poll behind the roster promise a merge that is not there.
    manager->_canMerge = true;
    data.JuggleTypeBools[0] = true;
    // With _canMerge set the lock starts in full although no three are found, and it alone returns
    // the button: still held at 1.45 s, back at 1.55 s.
    BuyMerge();
    for (const auto& j : manager->AllJuggles) EXPECT_TRUE(j->GetComponent<JuggleController>()->anim->enabled());
    StepSeconds(1.45);
    EXPECT_EQ(Levels(), (std::vector<int>{0, 0}));
    EXPECT_FALSE(manager->_isAvailableToMerge);
    EXPECT_TRUE(roster->_canMergeCooldown);
    StepSeconds(0.1);
    EXPECT_TRUE(manager->_isAvailableToMerge);
    EXPECT_FALSE(roster->_canMergeCooldown);
}

// A rewarded merge is granted when its ad ends, whatever happened meanwhile; the panel takes the
// merge flag first, and whatever the roster then does, the flag comes back within the lock's
// bound, so merges and floor moves stay possible.
struct LateGrant {
    // Becomes the test's name suffix, so it may hold only letters, digits and underscores and must
    // be unique within the suite.
    const char* name;
    Counts counts;
    std::vector<const char*> steps;  ///< "buy": a merge bought; "wait N": N tenths of a second; "rebuild"
};

// GoogleTest finds this overload by argument lookup and prints the name in place of a raw byte
// dump.
void PrintTo(const LateGrant& grant, std::ostream* os) { *os << grant.name; }

class JuggleManagerLateGrantTest : public JuggleManagerTest, public ::testing::WithParamInterface<LateGrant> {};

TEST_P(JuggleManagerLateGrantTest, TheMergeFlagComesBackAndTheNextMergePlays) {
    StartWith(GetParam().counts);
    StepFrames(4);
    for (const std::string step : GetParam().steps) {
        // Anything but the two words is taken as a wait: "wait 13" drops its first five
        // characters, and 13 / 10.0 steps 1.3 s.
        if (step == "buy") BuyMerge();
        else if (step == "rebuild") EventManager::Broadcast(GameEvent::OnLoadJuggles);
        else StepSeconds(std::stoi(step.substr(5)) / 10.0);
    }
    StepSeconds(JuggleManager::kMergeLock + 0.1);
    EXPECT_TRUE(manager->_isAvailableToMerge);

    // Three added first-level jugglers make a merge possible whatever the steps left behind; the
    // frames after them let the polls raise the flags.
    for (int i = 0; i < 3; i++) EventManager::Broadcast(GameEvent::OnAddJuggle);
    StepFrames(4);
    int merges = spy.sounds["MergeSound"];
    BuyMerge();
    StepSeconds(2);
    EXPECT_EQ(spy.sounds["MergeSound"], merges + 1);
    EXPECT_TRUE(manager->_isAvailableToMerge);
}

INSTANTIATE_TEST_SUITE_P(
    Interleavings, JuggleManagerLateGrantTest,
    ::testing::Values(LateGrant{"AfterTheThreeItWasBoughtForMerged", {3, 0, 0, 0, 0}, {"buy", "wait 20", "buy"}},
                      LateGrant{"WhileTheMergeItWasBoughtForRuns", {3, 0, 0, 0, 0}, {"buy", "wait 5", "buy"}},
                      LateGrant{"AtTheMomentTheMergeEnds", {3, 0, 0, 0, 0}, {"buy", "wait 13", "buy"}},
                      LateGrant{"WithNothingEverMergeable", {2, 0, 0, 0, 0}, {"buy"}},
                      LateGrant{"JustAfterARebuildEndedAMerge", {3, 0, 0, 0, 0}, {"buy", "wait 5", "rebuild", "buy"}},
                      LateGrant{"TwiceInARow", {3, 0, 0, 0, 0}, {"buy", "wait 20", "buy", "buy"}},
                      LateGrant{"OnFifthLevelJugglersOnly", {0, 0, 0, 0, 3}, {"buy"}}),
    [](const ::testing::TestParamInfo<LateGrant>& grant) { return std::string(grant.param.name); });

TEST_F(JuggleManagerTest, ABoughtJugglerJoinsAtTheEndPopsUpAndTheCircleCloses) {
    StartWith({6, 0, 0, 0, 0});
    StepSeconds(0.5);
    auto six = FirstJuggles(6);
    EventManager::Broadcast(GameEvent::OnAddJuggle);
    ASSERT_EQ(manager->AllJuggles.size(), 7u);
    EXPECT_EQ(FirstJuggles(6), six);
    JuggleController& added = Juggle(6);
    EXPECT_EQ(added.juggleType, JuggleType::FirstLevel);
    EXPECT_EQ(added.Man1->transform().localScale.x, 0);
    EXPECT_EQ(added.Man2->transform().localScale.y, 0);
    StepSeconds(0.5);
    EXPECT_FLOAT_EQ(added.Man1->transform().localScale.z, 1);
    EXPECT_FLOAT_EQ(added.Man2->transform().localScale.x, 1);
    std::vector<float> angles;
    // Seven jugglers stand 180 / 7, about 25.7 degrees, apart, so the list runs from about 154.3
    // down to 0.
    for (int i = 6; i >= 0; i--) angles.push_back(static_cast<float>(i) * 180.0f / 7.0f);
    ExpectAngles(angles);
    EXPECT_EQ(spy.reorganizes, 2);
}

TEST_F(JuggleManagerTest, FloorRebuildPuffsSmokeAndRebuildsTheSameLevelsAtTheNewHeight) {
    StartWith({2, 1, 0, 1, 1});
    StepSeconds(0.5);
    auto old = FirstJuggles(5);
    // Height follows FloorCount - 1, so three floors put the rebuilt jugglers at two floor
    // heights.
    data.FloorCount = 3;
    EventManager::Broadcast(GameEvent::OnLoadJuggles);
    EXPECT_EQ(CountObjects("MergeSmoke"), 10) << "one puff over each player";
    // Destruction shows in two stages: the objects are marked inside the broadcast, while
    // references to them turn empty only after the next frame.
    for (const auto& j : old) EXPECT_TRUE(j->IsDestroyed());
    StepFrames(1);
    for (const auto& j : old) EXPECT_FALSE(j);
    EXPECT_EQ(Levels(), (std::vector<int>{0, 0, 1, 3, 4}));
    for (const auto& j : manager->AllJuggles) {
        EXPECT_NEAR(j->transform().position().y, 2 * GameManager::kFloorHeight, 1e-4);
        EXPECT_FLOAT_EQ(j->GetComponent<JuggleController>()->Man1->transform().localScale.x, 1) << "no pop-up";
    }
    StepSeconds(1.0);
    EXPECT_EQ(CountObjects("MergeSmoke"), 0);
    ExpectAngles({144, 108, 72, 36, 0});
    EXPECT_EQ(spy.reorganizes, 2);
}

// Points at which a rebuild can cut in: two stages of the running merge, and the gap between the
// new juggler's arrival and the next poll.
enum class Moment { RunningToCentre, Spinning, RightAfterTheMergedOneAppears };

class JuggleRebuildDuringMergeTest : public JuggleManagerTest, public ::testing::WithParamInterface<Moment> {};

// A rebuild during a merge counts the merge as done: the three are rebuilt as the merged one,
// and the interrupted animation never adds a second.
TEST_P(JuggleRebuildDuringMergeTest, RebuildCountsTheMergeAsDone) {
    StartWith({4, 0, 1, 0, 0});
    StepFrames(4);
    BuyMerge();
    switch (GetParam()) {
        case Moment::RunningToCentre: StepSeconds(0.2); break;
        case Moment::Spinning: StepSeconds(1.0); break;
        // The merged juggler is appended, so the order reads 0, 2, 1 until a rebuild sorts it by
        // level. Stepping single frames stops right at its arrival, before a poll can close the
        // gap.
        case Moment::RightAfterTheMergedOneAppears:
            while (Levels() != std::vector<int>{0, 2, 1}) StepFrames(1);
            ASSERT_EQ(data.floors[1].JuggleTypeCounts, (Counts{4, 0, 1, 0, 0})) << "the counts are a poll behind";
            break;
    }
    EventManager::Broadcast(GameEvent::OnLoadJuggles);
    EXPECT_EQ(Levels(), (std::vector<int>{0, 1, 2}));
    // One merge out of {4, 0, 1, 0, 0} gives 4 - 3 = 1 and 0 + 1 = 1, written during the broadcast
    // without waiting for a poll.
    EXPECT_EQ(data.floors[1].JuggleTypeCounts, (Counts{1, 1, 1, 0, 0}));
    EXPECT_TRUE(manager->_isAvailableToMerge) << "the interrupted merge releases its button at once";

    // A second rebuild before the next poll still sees the merge as done.
    EventManager::Broadcast(GameEvent::OnLoadJuggles);
    EXPECT_EQ(Levels(), (std::vector<int>{0, 1, 2}));
    StepSeconds(2.5);
    EXPECT_EQ(Levels(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(data.floors[1].JuggleTypeCounts, (Counts{1, 1, 1, 0, 0}));
    EXPECT_TRUE(manager->_isAvailableToMerge);
    EXPECT_FALSE(roster->_canMergeCooldown);
    EXPECT_FALSE(manager->_canMerge);
    for (const auto& j : manager->AllJuggles) {
        auto* juggle = j->GetComponent<JuggleController>();
        EXPECT_TRUE(juggle->anim->enabled());
        EXPECT_FLOAT_EQ(std::fabs(juggle->Man1->transform().localPosition.x), 5);
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, JuggleRebuildDuringMergeTest,
                         ::testing::Values(Moment::RunningToCentre, Moment::Spinning,
                                           Moment::RightAfterTheMergedOneAppears));

TEST_F(JuggleManagerTest, CountsFollowEveryChangeOfTheRosterAndOfALevel) {
    StartWith({2, 1, 0, 0, 0});
    StepFrames(4);
    Juggle(0).juggleType = JuggleType::FifthLevel;
    StepFrames(3);
    EXPECT_EQ(data.floors[1].JuggleTypeCounts, (Counts{1, 1, 0, 0, 1}));
    manager->AllJuggles.erase(manager->AllJuggles.begin());  // still alive, no longer on the roster
    StepFrames(3);
    EXPECT_EQ(data.floors[1].JuggleTypeCounts, (Counts{1, 1, 0, 0, 0}));
    // Saved and broadcast without a frame between, or a poll would overwrite the counts with the
    // old roster before the rebuild reads them.
    data.floors[1].JuggleTypeCounts = {0, 0, 3, 0, 0};
    EventManager::Broadcast(GameEvent::OnLoadJuggles);
    StepFrames(4);
    EXPECT_EQ(data.floors[1].JuggleTypeCounts, (Counts{0, 0, 3, 0, 0}));
    EXPECT_EQ(data.JuggleTypeBools, (std::vector<bool>{false, false, true, false, false}));
}

TEST_F(JuggleManagerTest, TwoMergesInARowNeverTakeTheSameJugglers) {
    StartWith({6, 0, 0, 0, 0});
    StepFrames(4);
    auto first = FirstJuggles(3);
    BuyMerge();
    // Bought again before the counts change: the three already leaving are passed over.
    BuyMerge();
    // Six split into indices 0 to 2 for the first purchase and 3 to 5 for the second, which is why
    // two merged jugglers remain.
    for (size_t i = 3; i < 6; i++) EXPECT_FALSE(Juggle(i).anim->enabled());
    StepSeconds(2.5);
    EXPECT_EQ(Levels(), (std::vector<int>{1, 1}));
    EXPECT_EQ(data.floors[1].JuggleTypeCounts, (Counts{0, 2, 0, 0, 0}));
    EXPECT_EQ(spy.sounds["MergeSound"], 2);
}

// Events sent while inactive are dropped rather than queued: after reactivation one new add takes
// the size from 1 to 2, and the missed one is not made up.
TEST_F(JuggleManagerTest, HandlersFollowTheRostersActiveState) {
    StartWith({1, 0, 0, 0, 0});
    StepFrames(1);
    roster->gameObject().SetActive(false);
    EventManager::Broadcast(GameEvent::OnAddJuggle);
    EventManager::Broadcast(GameEvent::OnFloorUp);
    EventManager::Broadcast(GameEvent::OnFloorDown);
    EXPECT_EQ(manager->AllJuggles.size(), 1u);
    roster->gameObject().SetActive(true);
    EventManager::Broadcast(GameEvent::OnAddJuggle);
    EXPECT_EQ(manager->AllJuggles.size(), 2u);
}

}  // namespace
}  // namespace Tamber
