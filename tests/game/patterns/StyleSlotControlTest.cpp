/*
 * Checks the style slot bar in a small scene: the fixture builds a pattern manager, an add button
 * and five slots with an image and a button each. The tests drive the bar through the saved style
 * count, broadcast events and simulated taps. Results are read back from slot positions and tints,
 * the shared pattern manager, stored preferences and the storage flush count. Saved data goes in
 * before the scene boots or takes its first step, and tints are read after some time has been
 * stepped.
 */
#include "game/patterns/StyleSlotControl.h"

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Ui.h"
#include "game/state/EventManager.h"
#include "game/state/GameManager.h"
#include "game/patterns/PatternManager.h"
#include "store/PlayerPrefsPro.h"
#include "tests/support/GameFixture.h"

namespace Tamber {
namespace {

// The handler keeps this object's address, so a spy has to stay where it was built and must not be
// copied or moved while events are being sent.
struct SoundSpy {
    SoundSpy() { EventManager::AddHandler(GameEvent::OnPlaySound, Handler1(this, &SoundSpy::OnPlaySound)); }
    // The cast throws std::bad_any_cast unless the event carries exactly a std::string; a string
    // literal passed as a char pointer would not match.
    void OnPlaySound(const EventArg& name) { sounds.push_back(std::any_cast<std::string>(name)); }
    std::vector<std::string> sounds;
};

class StyleSlotControlTest : public testing::GameFixture {
protected:
    // Booting is left to the tests, so that each can set its saved data and preferences first.
    StyleSlotControlTest() {
        patterns = &Add<PatternManager>("PatternManager");
        engine::GameObject& bar = rt.CreateObject("StyleSlots");
        slots = &bar.AddComponent<StyleSlotControl>();
        engine::GameObject& add = rt.CreateObject("AddKickStyleButton", &bar);
        add.transform().SetLocalPosition({0, kFootY, 0});
        slots->AddKickStyleButton = add;
        // The position in AllSlots is the style number: tapping slot 2 is expected to choose style
        // 2.
        for (int i = 0; i < 5; i++) {
            engine::GameObject& slot = rt.CreateObject("Slot" + std::to_string(i), &bar);
            slot.AddComponent<engine::Image>();
            slot.AddComponent<engine::Button>();
            slots->AllSlots.push_back(slot);
        }
    }

    engine::GameObject& Slot(int i) { return *slots->AllSlots[static_cast<size_t>(i)]; }
    engine::Color Tint(int i) { return Slot(i).GetComponent<engine::Image>()->color; }
    bool Tap(int i) { return Slot(i).GetComponent<engine::Button>()->Click(); }
    size_t SmokePuffs() const {
        size_t n = 0;
        // Adds 1 for a match and 0 otherwise; puffs already destroyed but still listed are left
        // out.
        for (engine::GameObject* obj : rt.Objects()) n += obj->name == "MergeSmoke" && !obj->IsDestroyed();
        return n;
    }

    // Not zero, so a slot stacked from the bar's origin instead of from the button would fail the
    // position checks.
    static constexpr float kFootY = -300;
    PatternManager* patterns = nullptr;
    StyleSlotControl* slots = nullptr;
};

TEST_F(StyleSlotControlTest, UnlockedSlotsStackAboveTheAddButton) {
    data.styleIndex = 3;
    Boot();
    StepSeconds(0.6);  // past the 0.4 s spring
    ASSERT_EQ(slots->AvailableSlots.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_TRUE(Slot(i).activeSelf()) << i;
        // Slots sit 130 apart, counted from the button: with the button at -300, slots 0, 1 and 2
        // end at -170, -40 and 90.
        EXPECT_NEAR(Slot(i).transform().localPosition.y - kFootY, 130 * (i + 1), 1e-3) << i;
    }
    EXPECT_FALSE(Slot(3).activeSelf());
    EXPECT_FALSE(Slot(4).activeSelf());

    // A kick-style purchase opens the next slot on top.
    data.styleIndex = 4;
    // The count is raised before the event, so the handler already finds four unlocked slots when
    // it runs.
    EventManager::Broadcast(GameEvent::OnAddKickStyle);
    StepSeconds(0.6);
    EXPECT_TRUE(Slot(3).activeSelf());
    EXPECT_NEAR(Slot(3).transform().localPosition.y - kFootY, 520, 1e-3);
}

TEST_F(StyleSlotControlTest, TappingTheChosenSlotChangesNothing) {
    data.styleIndex = 3;
    SoundSpy spy;
    StepFrames(1);
    // Taken after the first frame, so that writes made while starting up do not count against the
    // tap.
    int flushes = storage->FlushCount();
    // The click itself is accepted; the checks below show that it had no effect, as style 0 is
    // already the chosen one.
    EXPECT_TRUE(Tap(0));
    EXPECT_EQ(patterns->RandomAnimType, 0);
    EXPECT_TRUE(spy.sounds.empty());
    EXPECT_EQ(storage->FlushCount(), flushes);
    EXPECT_EQ(PlayerPrefsPro::GetInt("TutHand4Done"), 0);
}

TEST_F(StyleSlotControlTest, TappingAnotherSlotChoosesItsStyleAndLaysThePatternOut) {
    data.styleIndex = 3;
    PlayerPrefsPro::SetInt("PatternBegin", 1);
    SoundSpy spy;
    std::vector<engine::GameObject*> juggles;
    for (int i = 0; i < 2; i++) {
        juggles.push_back(&rt.Instantiate("JugglePrefab", {}, engine::Quaternion::Identity()));
        manager->AllJuggles.push_back(juggles.back());
    }
    Boot();
    StepSeconds(0.2);
    EXPECT_EQ(Tint(0), engine::Color::Green());
    EXPECT_EQ(Tint(2), engine::Color::White());

    int flushes = storage->FlushCount();
    EXPECT_TRUE(Tap(2));
    EXPECT_EQ(patterns->RandomAnimType, 2);
    EXPECT_EQ(patterns->AnimType, "JuggleKnee");
    for (size_t i = 0; i < juggles.size(); i++) {
        auto* anim = juggles[i]->GetComponent<engine::Animator>();
        EXPECT_EQ(anim->currentState(), "JuggleKnee") << i;
        // The two jugglers are spread over the cycle: the first starts at 0 and the second at 0.5.
        EXPECT_FLOAT_EQ(static_cast<float>(anim->cyclePosition()), 0.5f * static_cast<float>(i)) << i;
    }
    ASSERT_EQ(spy.sounds.size(), 1u);
    // Searching backwards from position 0 can match just the start of the string, so this is a
    // prefix test that leaves the ending open.
    EXPECT_EQ(spy.sounds[0].rfind("Referee", 0), 0u) << spy.sounds[0];
    // Counted before any time is stepped, while the new puffs still exist.
    EXPECT_EQ(SmokePuffs(), 4u);  // both players of both jugglers
    EXPECT_EQ(PlayerPrefsPro::GetInt("TutHand4Done"), 1);
    EXPECT_GT(storage->FlushCount(), flushes);

    StepSeconds(0.1);
    EXPECT_EQ(Tint(2), engine::Color::Green());
    EXPECT_EQ(Tint(0), engine::Color::White());
    EXPECT_EQ(Tint(1), engine::Color::White());
}

TEST_F(StyleSlotControlTest, HighlightFollowsAPatternChange) {
    data.styleIndex = 2;
    // A frame has to run first so that the repeating check is already scheduled and can be
    // cancelled.
    StepFrames(1);
    slots->CancelInvoke(&StyleSlotControl::CheckActiveKickStyle);  // leave only the pattern-change refresh
    patterns->RandomAnimType = 1;
    EventManager::Broadcast(GameEvent::OnSetNewPattern);
    // Brackets the delay of the refresh: nothing has changed 0.04 s after the event, and the tint
    // is right at 0.07 s.
    StepSeconds(0.04);
    EXPECT_EQ(Tint(1), engine::Color::White());
    StepSeconds(0.03);
    EXPECT_EQ(Tint(1), engine::Color::Green());
    EXPECT_EQ(Tint(0), engine::Color::White());
}

}  // namespace
}  // namespace Tamber
