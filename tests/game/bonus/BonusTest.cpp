/*
 * Drives the bonus meter, the countdown and the switch in and out of bonus mode through real
 * frames and broadcasts. The meter tests set the saved fill and the BonusOpened preference first,
 * build the button with BuildMeter(), step frames, and then compare the image, the saved record
 * and the button with each other. The last two tests use no meter: one watches the Timer count
 * down, the other watches what FloorManager does between two broadcasts. Spies that live in the
 * test body are registered as event handlers and note time, state or height at the moment of the
 * event.
 */
#include <gtest/gtest.h>

#include <any>
#include <map>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "game/bonus/Bonus.h"
#include "game/state/EventManager.h"
#include "game/floors/FloorManager.h"
#include "game/state/GameManager.h"
#include "game/state/SaveManager.h"
#include "game/roster/JuggleController.h"
#include "game/bonus/Timer.h"
#include "store/PlayerPrefsPro.h"
#include "tests/support/GameFixture.h"

namespace Tamber {
namespace {

// Holds one meter per test. BuildMeter() wires the references before Boot(), and a saved fill has
// to be in the record before it runs, since the meter takes its starting fill from there.
class BonusTest : public testing::GameFixture {
protected:
    /// The bonus button with its meter, decoration, hint and animator.
    void BuildMeter() {
        engine::GameObject& button = rt.CreateObject("ButBonus");
        pressable = &button.AddComponent<engine::Button>();
        animator = &button.AddComponent<engine::Animator>();
        meter = &button.AddComponent<Bonus>();
        meter->FillImage = Add<engine::Image>("Fill");
        meter->animationImage = rt.CreateObject("Ready");
        meter->TutorialClick = rt.CreateObject("Hint");
        Boot();
    }
    float Fill() const { return meter->FillImage->fillAmount; }

    // At 0.25 s a frame, 990 s of filling takes 3960 steps; at 1/60 s it would take 59400.
    static constexpr float kLongFrame = 0.25f;

    Bonus* meter = nullptr;
    engine::Button* pressable = nullptr;
    engine::Animator* animator = nullptr;
};

// The fill rate depends on the BonusOpened preference: 1000 s for a full meter once a bonus has
// been opened, and 1000 * 2 / 3 = 666.67 s before that.
TEST_F(BonusTest, MeterFillsInTwoThirdsOfTheTimeBeforeTheFirstBonus) {
    struct Case {
        int opened;
        double seconds;
    };
    for (Case c : {Case{0, 666.67}, Case{1, 1000}}) {
        SCOPED_TRACE(c.seconds);
        PlayerPrefsPro::SetInt("BonusOpened", c.opened);
        // Both cases share one meter. The second changes the preference under a running meter, so
        // it also shows that the rate is not fixed when the meter starts.
        if (!meter) {
            BuildMeter();
            StepFrames(1);
            manager->CancelInvoke();  // half an hour of autosaves is not what this measures
        }
        // After the first case the meter is full and the button ready; emptying the image must
        // make the button unavailable again by the 99 % check.
        meter->FillImage->fillAmount = 0;
        // Long frames: the meter counts frame time, and minutes of 1/60 s frames are slow.
        rt.Advance(c.seconds * 0.99, kLongFrame);
        EXPECT_LT(Fill(), 1);
        // One long frame adds 0.25 / 666.67 = 0.0004 at the faster rate, so the tolerance allows
        // for a few frames and for the rounding of thousands of float additions.
        EXPECT_NEAR(Fill(), 0.99f, 0.002f);
        EXPECT_FLOAT_EQ(data.BonusFillAmount, Fill());
        EXPECT_FALSE(pressable->interactable);
        // Together 0.99 + 0.02 passes the full time by 1 %, so the exact comparison with 1 also
        // shows that the fill stops there and does not run over.
        rt.Advance(c.seconds * 0.02, kLongFrame);
        EXPECT_EQ(Fill(), 1);
        EXPECT_TRUE(pressable->interactable);
    }
}

TEST_F(BonusTest, FullMeterMakesTheButtonReadyAndHintsOnlyBeforeTheFirstBonus) {
    struct Case {
        float saved;
        int opened;
        bool ready, hint;
    };
    for (Case c : {Case{0.5f, 0, false, false}, Case{1, 0, true, true}, Case{1, 1, true, false}}) {
        SCOPED_TRACE(::testing::Message() << c.saved << " opened " << c.opened);
        PlayerPrefsPro::SetInt("BonusOpened", c.opened);
        // The record is what a newly built meter starts from, which serves the first case. Later
        // cases find the meter running, so the image is set directly as well.
        data.BonusFillAmount = c.saved;
        if (!meter) BuildMeter();
        meter->FillImage->fillAmount = c.saved;
        StepFrames(1);
        EXPECT_EQ(pressable->interactable, c.ready);
        EXPECT_EQ(meter->animationImage->activeSelf(), c.ready);
        EXPECT_EQ(animator->enabled(), c.ready);
        EXPECT_EQ(meter->TutorialClick->activeSelf(), c.hint);
    }
}

TEST_F(BonusTest, MeterResumesFromTheSavedFill) {
    data.BonusFillAmount = 0.4f;
    BuildMeter();
    StepFrames(1);
    // A frame of 1/60 s adds at most 0.000025, well inside the tolerance, so a meter that started
    // from 0 or from full would stand out.
    EXPECT_NEAR(Fill(), 0.4f, 1e-4f);
    EXPECT_EQ(meter->anim, animator);
}

// The meter stops writing the record while its button is hidden for the bonus, so the bonus
// itself empties it: a restart during bonus mode finds an empty meter, not a free bonus.
TEST_F(BonusTest, ARestartDuringBonusModeFindsAnEmptyMeter) {
    PlayerPrefsPro::SetInt("BonusOpened", 1);
    data.BonusFillAmount = 1;
    BuildMeter();
    StepFrames(1);
    ASSERT_TRUE(pressable->interactable);

    EventManager::Broadcast(GameEvent::OnBonus);
    meter->gameObject().SetActive(false);  // as the panel hides the button, in the same broadcast
    StepSeconds(3);  // the autosave runs meanwhile
    EXPECT_EQ(data.BonusFillAmount, 0);

    // A fresh record loaded from the store shows that the zero was really saved, not merely held
    // in the live record.
    GameData restarted;
    SaveManager::LoadData(restarted);
    EXPECT_EQ(restarted.BonusFillAmount, 0);
}

TEST_F(BonusTest, CountdownShowsTwentyToOneThenEndsBonusMode) {
    auto& timer = Add<Timer>("BonusTimer");
    auto& label = timer.gameObject().AddComponent<engine::Text>();
    StepFrames(1);
    // Keeps the time of each exit rather than a flag, so that one list answers both how often and
    // when bonus mode ended.
    struct ExitSpy {
        engine::Runtime* rt;
        std::vector<double> at;
        void OnBonusExit() { at.push_back(rt->time.time); }
    } spy{&rt, {}};
    EventManager::AddHandler(GameEvent::OnBonusExit, Handler0(&spy, &ExitSpy::OnBonusExit));

    double start = rt.time.time;
    timer.SetCooldown();
    // The first entry is read before any frame has run, so SetCooldown() itself has to write the
    // 20.
    std::vector<std::string> shown{label.text};
    // The loop runs a second past the expected end, so a trailing 0 or a second exit would be
    // caught. Repeated texts are skipped, which leaves one entry per number.
    while (rt.time.time - start < 21) {
        StepFrames(1);
        if (label.text != shown.back()) shown.push_back(label.text);
    }
    std::vector<std::string> expected;
    for (int n = 20; n >= 1; n--) expected.push_back(std::to_string(n));
    EXPECT_EQ(shown, expected);
    ASSERT_EQ(spy.at.size(), 1u);
    // The exit can come up to a frame after the twenty seconds; the extra half frame absorbs
    // rounding in the summed time.
    EXPECT_NEAR(spy.at[0] - start, 20, 1.5 * kDt);
}

TEST_F(BonusTest, FloorManagerEntersTheStateBeforeTheRosterIsRebuilt) {
    data.FloorCount = 3;
    Add<FloorManager>("FloorManager");
    // One juggler of each level, in level order, so an index into AllJuggles is also the level.
    for (int level = 0; level < kJuggleTypeCount; level++) {
        engine::GameObject& juggle = rt.Instantiate("JugglePrefab", {}, engine::Quaternion::Identity());
        juggle.GetComponent<JuggleController>()->juggleType = static_cast<JuggleType>(level);
        manager->AllJuggles.push_back(juggle);
    }
    StepFrames(1);
    // Only the floor manager switches the state here, so the check does not lean on handler order.
    EventManager::RemoveHandler(GameEvent::OnBonus, Handler0(manager, &GameManager::OnBonus));
    EventManager::RemoveHandler(GameEvent::OnBonusExit, Handler0(manager, &GameManager::OnBonusExit));
    struct Spy {
        GameManager* manager;
        std::vector<GameState> statesAtLoad;
        std::vector<float> spawnHeights;
        std::map<std::string, int> sounds;
        // Runs inside the broadcast, so it sees the state and the spawn height as the roster
        // reload sees them. A state switched after the reload would show up here as the old one.
        void OnLoadJuggles() {
            statesAtLoad.push_back(manager->gameStateEnum);
            spawnHeights.push_back(manager->SpawnPoint->transform().position().y);
        }
        void OnPlaySound(const EventArg& name) { sounds[std::any_cast<std::string>(name)]++; }
    } spy{manager, {}, {}, {}};
    EventManager::AddHandler(GameEvent::OnLoadJuggles, Handler0(&spy, &Spy::OnLoadJuggles));
    EventManager::AddHandler(GameEvent::OnPlaySound, Handler1(&spy, &Spy::OnPlaySound));
    data.IncomeIndex = 3;
    // Earnings in the normal state serve as the yardstick; after the bonus broadcast
    // SetJuggleProperties() works them out again and each must have doubled.
    std::vector<float> normal;
    for (auto& j : manager->AllJuggles) {
        j->GetComponent<JuggleController>()->SetJuggleProperties();
        normal.push_back(j->GetComponent<JuggleController>()->EarnAmount);
    }

    EventManager::Broadcast(GameEvent::OnBonus);
    for (size_t level = 0; level < normal.size(); level++) {
        auto* juggle = manager->AllJuggles[level]->GetComponent<JuggleController>();
        juggle->SetJuggleProperties();
        EXPECT_GT(normal[level], 0) << level;
        EXPECT_FLOAT_EQ(juggle->EarnAmount, 2 * normal[level]) << level;
    }
    EventManager::Broadcast(GameEvent::OnBonusExit);

    EXPECT_EQ(spy.statesAtLoad, (std::vector<GameState>{GameState::BonusState, GameState::NormalState}));
    // Bonus mode spawns at ground height; on exit the third floor is back, (3 - 1) floor heights
    // up.
    EXPECT_EQ(spy.spawnHeights, (std::vector<float>{0, 2 * GameManager::kFloorHeight}));
    EXPECT_EQ(spy.sounds["SoundFloorDown"], 2);
    int smoke = 0;
    // No frame is stepped between the two broadcasts and this count, so the puffs of the entry are
    // still there beside those of the exit.
    for (engine::GameObject* obj : rt.Objects()) smoke += obj->name == "MergeSmoke";
    EXPECT_EQ(smoke, 2 * 2 * kJuggleTypeCount);  // both players of every juggler, on entry and on exit
}

}  // namespace
}  // namespace Tamber
