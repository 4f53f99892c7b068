#include "engine/Animator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/Random.h"
#include "engine/RuntimeApi.h"

namespace engine {
namespace {

/// Receives the clip's events through the object's message handlers.
class Hand : public Component {
public:
    std::vector<std::string> heard;  ///< "method:argument"
    int catches = 0, throws = 0;
    std::function<void()> onCatch;

    // Both handlers name this component as their owner, which ties them to its enabled state:
    // while the Hand is disabled, neither is called.
    void Awake() override {
        gameObject().AddMessageHandler("Catch", this, [this](std::string_view arg) {
            catches++;
            heard.push_back("Catch:" + std::string(arg));
            // Runs after the event is recorded, so a callback that switches or restarts the state
            // still leaves this Catch in the log.
            if (onCatch) onCatch();
        });
        gameObject().AddMessageHandler("Throw", this, [this](std::string_view arg) {
            throws++;
            heard.push_back("Throw:" + std::string(arg));
        });
    }
};

class AnimatorTest : public ::testing::Test {
protected:
    Runtime rt{5};
    Animator* animator = nullptr;
    Hand* hand = nullptr;

    void SetUp() override {
        // The Throw at 0.7 is listed before the Catch at 0.2 on purpose: the tests expect the
        // Catch first, so the order must come from the times and not from the list.
        rt.RegisterClip({"Juggle", 1.0f, true, {{0.7f, "Throw", "left"}, {0.2f, "Catch", ""}}});
        rt.RegisterClip({"Idle", 2.0f, true, {}});
        // The event time is a fraction: 0.5 of a 0.1 s cycle falls 0.05 s into it.
        rt.RegisterClip({"Quick", 0.1f, true, {{0.5f, "Catch", ""}}});
        GameObject& man = rt.CreateObject("man");
        hand = &man.AddComponent<Hand>();
        animator = &man.AddComponent<Animator>();
    }
};

TEST_F(AnimatorTest, EventsFireOncePerCycleInTimeOrder) {
    animator->Play("Juggle");
    // 600 frames make ten cycles. The last events due are at 9.2 and 9.7, well before the end, so
    // rounding in the summed frame times can't change the counts.
    rt.Advance(10, 1.0f / 60);
    EXPECT_EQ(hand->catches, 10);
    EXPECT_EQ(hand->throws, 10);
    // Stops the test here if too little was heard, since the next lines index the list.
    ASSERT_GE(hand->heard.size(), 2u);
    EXPECT_EQ(hand->heard[0], "Catch:");
    EXPECT_EQ(hand->heard[1], "Throw:left");
}

TEST_F(AnimatorTest, SeveralCyclesInOneFrameEachFireButAHitchIsBounded) {
    animator->Play("Quick");
    // One frame of 0.25 s over a 0.1 s clip is 2.5 cycles, so four frames cover ten cycles with
    // events at 0.5, 1.5 up to 9.5. The first frame ends about on the event at 2.5; whichever
    // frame sends it, it must count once.
    for (int i = 0; i < 4; i++) rt.Step(0.25f);  // 2.5 cycles a frame
    EXPECT_EQ(hand->catches, 10);

    Runtime local;
    local.RegisterClip({"Quick", 0.1f, true, {{0.5f, "Catch", ""}}});
    GameObject& man = local.CreateObject("man");
    Hand& h = man.AddComponent<Hand>();
    Animator& a = man.AddComponent<Animator>();
    a.Play("Quick");
    // The "speed" float multiplies playback: 0.25 s x 1000 / 0.1 s gives 2500 cycles, each with a
    // Catch due. The number sent in one frame is capped, while the position isn't.
    a.SetFloat("speed", 1000);
    local.Step(0.25f);  // 2500 cycles in one frame
    EXPECT_GT(h.catches, 0);
    EXPECT_LT(h.catches, 20);
    EXPECT_NEAR(a.cyclePosition(), 2500, 1e-3) << "the position still moves on in full";
}

TEST_F(AnimatorTest, SpeedFloatAndFieldScalePlayback) {
    struct Case {
        float field;
        float speedFloat;  ///< < 0: not set
        double cycles;     ///< after one second of a 1 s clip
    };
    // The two speeds multiply, as in 0.5 x 2 = 1. A float that was never set counts as 1, whereas
    // one set to 0 stops playback, so unset and zero must stay distinct.
    for (Case c : {Case{1, -1, 1}, Case{1, 2, 2}, Case{0.5f, 2, 1}, Case{1, 0, 0}, Case{3, 1, 3}}) {
        Runtime local;
        local.RegisterClip({"Juggle", 1.0f, true, {{0.2f, "Catch", ""}}});
        GameObject& man = local.CreateObject("man");
        Hand& h = man.AddComponent<Hand>();
        Animator& a = man.AddComponent<Animator>();
        a.speed = c.field;
        // Set before Play here but after it in the hitch test: the float takes effect in either
        // order.
        if (c.speedFloat >= 0) a.SetFloat("speed", c.speedFloat);
        a.Play("Juggle");
        // Eight frames of 0.125 s, a value binary floats hold exactly. Each case ends on a whole
        // cycle, clear of the Catch at 0.2, so the catches equal the cycles: three cycles pass
        // 0.2, 1.2 and 2.2.
        local.Advance(1, 0.125f);
        EXPECT_NEAR(a.cyclePosition(), c.cycles, 1e-6) << c.field << " x " << c.speedFloat;
        EXPECT_EQ(h.catches, static_cast<int>(c.cycles)) << c.field << " x " << c.speedFloat;
    }
}

TEST_F(AnimatorTest, PlayAtANormalisedTimeStartsFromItsFractionalPart) {
    struct Case {
        float start;
        float normalized;  ///< right after Play
        std::vector<std::string> heard;  ///< in the next half second
    };
    // A start of 1.25 becomes 0.25, already past the Catch at 0.2, so the half second up to 0.75
    // holds just the Throw. From 0.5 the run ends near 1.0, short of the next Catch at 1.2. Events
    // behind the start are not made up for.
    const Case cases[] = {
        {0, 0, {"Catch:"}},
        {0.5f, 0.5f, {"Throw:left"}},
        {1, 0, {"Catch:"}},
        {1.25f, 0.25f, {"Throw:left"}},
    };
    for (const Case& c : cases) {
        Runtime local;
        local.RegisterClip({"Juggle", 1.0f, true, {{0.2f, "Catch", ""}, {0.7f, "Throw", "left"}}});
        GameObject& man = local.CreateObject("man");
        Hand& h = man.AddComponent<Hand>();
        Animator& a = man.AddComponent<Animator>();
        a.Play("Juggle", 0, c.start);
        EXPECT_FLOAT_EQ(a.normalizedTime(), c.normalized) << c.start;
        EXPECT_EQ(a.currentState(), "Juggle");
        local.Advance(0.5, 0.1f);
        EXPECT_EQ(h.heard, c.heard) << c.start;
    }
}

TEST_F(AnimatorTest, PlayingTheSameStateDoesNotRestartIt) {
    animator->Play("Juggle");
    rt.Advance(0.5, 0.125f);
    // With a name alone, Play on the current state changes nothing, so callers can repeat it
    // without losing the position.
    animator->Play("Juggle");
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);
    // A different state starts from zero; the 0.5 reached in Juggle isn't carried over.
    animator->Play("Idle");
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_EQ(animator->normalizedTime(), 0);
    rt.Advance(1, 0.125f);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f) << "Idle lasts two seconds";
    animator->Play("Juggle", 0, 0);  // the explicit form always restarts
    EXPECT_EQ(animator->normalizedTime(), 0);
}

TEST_F(AnimatorTest, PlayingWithAClipFoundOnceRestartsExactlyWhenPlayingByNameWould) {
    const auto juggle = rt.FindClip("Juggle");
    animator->Play("Juggle", juggle);
    rt.Advance(0.5, 0.125f);
    animator->Play("Juggle", juggle);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f) << "its clip is playing";
    animator->Play("Juggle", nullptr);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f) << "no clip: compared by name";
    rt.RegisterClip({"Juggle", 1.0f, true, {}});
    animator->Play("Juggle", rt.FindClip("Juggle"));
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f) << "a clip registered anew is still the state playing";
    animator->Play("Idle", rt.FindClip("Idle"));
    EXPECT_EQ(animator->currentState(), "Idle");
    EXPECT_EQ(animator->normalizedTime(), 0);
    animator->Play("Juggle", juggle);
    EXPECT_EQ(animator->currentState(), "Juggle");
}

TEST_F(AnimatorTest, HandlerThatSwitchesStateEndsTheAdvance) {
    animator->Play("Juggle");
    // This Play runs inside the advance that is sending the Catch. The advance has to notice the
    // change and drop the rest of its step, or it would go on to send Juggle's Throw.
    hand->onCatch = [this] { animator->Play("Idle"); };
    rt.Step(0.9f);  // passes Catch at 0.2; the Throw at 0.7 belongs to the old state
    EXPECT_EQ(hand->heard, (std::vector<std::string>{"Catch:"}));
    EXPECT_EQ(animator->currentState(), "Idle");
}

// Frames with no event due skip the event scan: whatever moves the position back must bring the
// events behind it due again.
TEST_F(AnimatorTest, EventsComeDueAgainWhenThePositionMovesBack) {
    struct Case {
        const char* name;
        // The clip was entered at 0.5, so no Catch has been heard when this runs. Each way back
        // must send nothing itself: the one expected Catch comes from the advance that follows it.
        std::function<void(Animator&)> moveBack;  ///< from 0.55 (Catch at 0.2 passed) to 0.1
    };
    const Case cases[] = {
        {"restart at a time", [](Animator& a) { a.Play("Juggle", 0, 0.1f); }},
        {"play backwards", [](Animator& a) {
             a.SetSpeedFloat(-1);
             // At speed -1 this goes from 0.55 back to 0.1, crossing 0.2 in reverse without
             // sending the Catch. The speed is then restored so the final advance runs forwards.
             a.Advance(0.45f);
             a.SetSpeedFloat(1);
         }},
        {"other state and back", [](Animator& a) {
             a.Play("Idle");
             a.Advance(0.1f);
             a.Play("Juggle", 0, 0.1f);
         }},
    };
    for (const Case& c : cases) {
        Runtime local;
        local.RegisterClip({"Juggle", 1.0f, true, {{0.2f, "Catch", ""}, {0.7f, "Throw", "left"}}});
        local.RegisterClip({"Idle", 2.0f, true, {}});
        GameObject& man = local.CreateObject("man");
        Hand& h = man.AddComponent<Hand>();
        Animator& a = man.AddComponent<Animator>();
        a.Play("Juggle", 0, 0.5f);
        a.Advance(0.05f);  // learns that the Throw at 0.7 comes next
        c.moveBack(a);
        EXPECT_NEAR(a.cyclePosition(), 0.1, 1e-6) << c.name;
        // Goes from 0.1 to 0.25, over the Catch at 0.2. If the animator still held 0.7 as its next
        // due time, it would skip the scan and miss it.
        a.Advance(0.15f);
        EXPECT_EQ(h.heard, (std::vector<std::string>{"Catch:"})) << c.name;
    }
}

TEST_F(AnimatorTest, HandlerThatRestartsTheStateFiresItsEventsAgain) {
    animator->Play("Juggle");
    int restarts = 0;
    hand->onCatch = [&] {
        // Restarts once only. Restarting at each Catch would put every 0.25 s frame back to zero,
        // and the Throw would never be reached.
        if (restarts++ == 0) animator->Play("Juggle", 0, 0);
    };
    // The first frame ends at zero because of the restart, dropping the rest of its step. The
    // other four frames then cover one cycle, with a Catch at 0.2 and a Throw at 0.7.
    rt.Advance(1.25, 0.25f);  // the restart at the first Catch puts the second one at 0.2 + 0.25 s
    EXPECT_EQ(hand->heard, (std::vector<std::string>{"Catch:", "Catch:", "Throw:left"}));
}

TEST_F(AnimatorTest, TriggersAreCountedAndParametersRead) {
    animator->SetTrigger("Jump");
    animator->SetTrigger("Jump");
    animator->SetTrigger("Wave");
    // The count is a total over all names, and repeats add to it: two Jumps and one Wave make
    // three.
    EXPECT_EQ(animator->triggerCount(), 3u);
    EXPECT_EQ(animator->lastTrigger(), "Wave");
    animator->SetBool("Happy", true);
    EXPECT_TRUE(animator->GetBool("Happy"));
    // A parameter that was never set reads as false or 0 instead of failing.
    EXPECT_FALSE(animator->GetBool("Sad"));
    EXPECT_EQ(animator->GetFloat("missing"), 0);
    EXPECT_EQ(animator->GetFloat("speed"), 0) << "not set yet, though playback runs at 1";
}

TEST_F(AnimatorTest, SpeedSetAmongOtherFloatsScalesPlaybackAndLeavesThemAlone) {
    animator->SetFloat("blend", 0.25f);
    animator->SetFloat("speed", 2);
    animator->SetFloat("lean", -1);
    // Writes the same parameter as SetFloat("speed"): the 2 set above is replaced by 4, and
    // GetFloat reads it back.
    animator->SetSpeedFloat(4);
    EXPECT_EQ(animator->GetFloat("blend"), 0.25f);
    EXPECT_EQ(animator->GetFloat("lean"), -1);
    EXPECT_EQ(animator->GetFloat("speed"), 4);
    animator->Play("Idle");
    rt.Step(0.25f);  // a quarter second at 4x of a two-second cycle
    // 0.25 s x 4 / 2 s = 0.5. These values are exact in binary, so no tolerance is needed.
    EXPECT_DOUBLE_EQ(animator->cyclePosition(), 0.5);
}

TEST_F(AnimatorTest, DisabledOrInactiveAnimatorStandsStill) {
    animator->Play("Juggle");
    // Stops at about 0.1, short of the Catch at 0.2, so a Catch heard during the pauses below
    // would show that the position had moved.
    rt.Advance(0.1, 0.05f);
    double at = animator->cyclePosition();
    animator->SetEnabled(false);
    rt.Advance(1, 0.05f);
    EXPECT_EQ(animator->cyclePosition(), at);
    EXPECT_EQ(hand->catches, 0);
    animator->SetEnabled(true);
    animator->gameObject().SetActive(false);
    rt.Advance(1, 0.05f);
    EXPECT_EQ(animator->cyclePosition(), at);
    animator->gameObject().SetActive(true);
    // Moves from 0.1 to about 0.3 and passes the Catch once. The two seconds spent disabled or
    // inactive are not caught up.
    rt.Advance(0.2, 0.05f);
    EXPECT_EQ(hand->catches, 1) << "resumes where it stood";
}

TEST_F(AnimatorTest, EventsSkipAHandlerWhoseComponentIsDisabled) {
    animator->Play("Juggle");
    hand->SetEnabled(false);
    rt.Advance(1, 0.125f);
    EXPECT_EQ(hand->catches, 0);
    // A message sent directly obeys the same rule, and the false result says that no handler took
    // it.
    EXPECT_FALSE(animator->gameObject().SendMessage("Catch"));
}

TEST_F(AnimatorTest, HandlerAddedDuringABuildBelongsToTheComponentThatAddedIt) {
    // The listener wakes at the end of the build, after a later component was added.
    rt.BeginBuild();
    GameObject& man = rt.CreateObject("built");
    Hand& h = man.AddComponent<Hand>();
    Animator& a = man.AddComponent<Animator>();
    // Hand's Awake runs here, when the Animator is already the object's last component. The
    // handlers must still belong to the Hand, or disabling it below would not silence them.
    rt.EndBuild();
    a.Play("Juggle");
    h.SetEnabled(false);
    rt.Advance(1, 0.125f);
    EXPECT_EQ(h.catches, 0) << "the disabled listener must not hear the event";
    h.SetEnabled(true);
    rt.Advance(1, 0.125f);
    EXPECT_EQ(h.catches, 1);
}

TEST_F(AnimatorTest, UnknownStateAndEmptyAnimatorDoNothing) {
    animator->Play("NoSuchClip");
    rt.Advance(1, 0.125f);
    // The requested name is kept even though no clip matches it; with nothing to play, the
    // position stays at zero.
    EXPECT_EQ(animator->currentState(), "NoSuchClip");
    EXPECT_EQ(animator->cyclePosition(), 0);
    EXPECT_EQ(hand->catches, 0);
}

// Each event's handlers are found once: a handler added later, by a handler or between frames,
// and a clip switched to must still be reached.
TEST_F(AnimatorTest, EventsReachHandlersAddedLaterAndTheNewClipsHandlers) {
    rt.RegisterClip({"Wave", 1.0f, true, {{0.5f, "Wave", "hi"}}});
    std::vector<std::string> late;
    animator->Play("Juggle");
    rt.Advance(1, 1.0f / 60);  // the handlers of one cycle are found
    GameObject& man = animator->gameObject();
    // Registered after the lookup for "Catch" was made, so that stored result has to be renewed
    // before the next send.
    man.AddMessageHandler("Catch", hand, [&](std::string_view) { late.push_back("between frames"); });
    bool added = false;
    hand->onCatch = [&] {
        // Without this guard, each further Catch would register one more handler.
        if (added) return;
        added = true;
        // Added while "Catch" is being sent: called in the same send, as SendMessage would.
        man.AddMessageHandler("Catch", hand, [&](std::string_view) { late.push_back("during the send"); });
    };
    rt.Advance(1, 1.0f / 60);
    // Both entries come from the single Catch of this cycle, in the order the handlers were added.
    EXPECT_EQ(late, (std::vector<std::string>{"between frames", "during the send"}));
    EXPECT_EQ(hand->throws, 2) << "the other event's handler stays found";

    man.AddMessageHandler("Wave", hand, [&](std::string_view arg) { late.push_back(std::string(arg)); });
    animator->Play("Wave");
    rt.Advance(1, 1.0f / 60);
    EXPECT_EQ(late.back(), "hi");
    EXPECT_EQ(hand->throws, 2) << "the old clip's handlers are not sent to";
}

// Only animators that have had a clip are advanced, yet one given its first clip by an event
// handler is advanced that frame exactly when it would be were every animator walked: when it
// was made before the pass and comes after the animator being advanced.
TEST(AnimatorOrderTest, AnAnimatorGivenAClipByAHandlerMovesWhenItWouldHave) {
    Runtime rt;
    rt.RegisterClip({"Kick", 1.0f, true, {{0.5f, "Kick", ""}}});
    rt.RegisterClip({"Idle", 1.0f, true, {}});
    // The order of creation sets the order of the pass: before, then kicker, then after. The
    // expectations below depend on it.
    Animator& before = rt.CreateObject("before").AddComponent<Animator>();
    GameObject& kicker = rt.CreateObject("kicker");
    Animator& kick = kicker.AddComponent<Animator>();
    Animator& after = rt.CreateObject("after").AddComponent<Animator>();
    Animator* made = nullptr;
    kicker.AddMessageHandler("Kick", nullptr, [&](std::string_view) {
        before.Play("Idle");
        after.Play("Idle");
        made = &rt.CreateObject("made").AddComponent<Animator>();
        made->Play("Idle");
    });
    kick.Play("Kick");
    rt.Step(0.2f);
    rt.Step(0.2f);
    ASSERT_EQ(made, nullptr);
    // The position goes from 0.4 to 0.6 and crosses the Kick at 0.5. The check above makes sure it
    // didn't fire earlier.
    rt.Step(0.2f);  // the kick fires during the animators' pass
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(before.cyclePosition(), 0) << "already passed when it got its clip";
    EXPECT_NEAR(after.cyclePosition(), 0.2, 1e-6) << "still ahead in the pass";
    EXPECT_EQ(made->cyclePosition(), 0) << "made during the pass: waits for the next frame";
    // All three now move by 0.1, which takes "after" from 0.2 to 0.3. The kicker reaches only 0.7,
    // so the handler doesn't run again.
    rt.Step(0.1f);
    EXPECT_NEAR(before.cyclePosition(), 0.1, 1e-6);
    EXPECT_NEAR(made->cyclePosition(), 0.1, 1e-6);
    EXPECT_NEAR(after.cyclePosition(), 0.3, 1e-6);
}


// Most frames the runtime's pass only moves an animator's position by a kept step. A twin game
// whose every frame starts with a change of what is active (which makes every kept step stale)
// takes the full Advance each frame: over a long varied script of speed floats (often the same
// again), speed fields, states, restarts, switches, frame times and reads from event handlers,
// both must play the same positions to the bit and the same events in the same order.
TEST(AnimatorPassTest, KeptStepsPlayWhatTheFullAdvanceWould) {
    struct Game {
        Runtime rt{3};
        std::vector<Animator*> animators;
        std::vector<GameObject*> holders;
        Component* spare = nullptr;
        std::vector<std::string> trace;
    };
    auto build = [](Game& g) {
        g.rt.RegisterClip({"Juggle", 1.0f, true, {{0.2f, "Catch", ""}, {0.7f, "Throw", "left"}}});
        // Events on the cycle's start and two at one time: ties and wraps of the kept next event.
        g.rt.RegisterClip({"Edge", 0.5f, true, {{0, "Catch", "start"}, {0.5f, "Throw", "a"}, {0.5f, "Switch", ""}}});
        g.rt.RegisterClip({"Once", 2.0f, false, {{0.9f, "Catch", "once"}}});
        g.rt.RegisterClip({"Idle", 2.0f, true, {}});
        for (int i = 0; i < 4; i++) {
            GameObject& holder = g.rt.CreateObject("holder" + std::to_string(i));
            GameObject& man = g.rt.CreateObject("man" + std::to_string(i), &holder);
            Animator& a = man.AddComponent<Animator>();
            g.animators.push_back(&a);
            g.holders.push_back(&holder);
            for (const char* method : {"Catch", "Throw", "Switch"}) {
                man.AddMessageHandler(method, nullptr, [&g, i, method](std::string_view arg) {
                    std::string line = std::to_string(g.rt.time.frameCount) + " " + std::to_string(i) + " " +
                                       method + ":" + std::string(arg);
                    // What a handler reads of the others: moved this frame or not yet.
                    for (Animator* other : g.animators) line += " " + std::to_string(other->cyclePosition());
                    g.trace.push_back(line);
                    if (std::string_view(method) == "Switch") g.animators[(i + 1) % 4]->Play("Juggle", 0, 0.15f);
                });
            }
        }
        g.spare = &g.rt.CreateObject("spare").AddComponent<Animator>();
        const char* states[] = {"Juggle", "Edge", "Juggle", "Idle"};
        for (int i = 0; i < 4; i++) g.animators[i]->Play(states[i]);
    };
    Game quick, full;
    build(quick);
    build(full);
    Random script(11);
    const float frameTimes[] = {1.0f / 60, 1.0f / 60, 0.25f, 0.1f, 1.0f / 30};
    float dt = 1.0f / 60;
    std::vector<float> speeds(4, 1);
    for (int frame = 0; frame < 20000; frame++) {
        const int roll = script.Range(0, 100);
        const int who = script.Range(0, 4);
        const float value = script.Range(-0.5f, 3.0f);
        const float start = script.Range(0.0f, 2.0f);
        if (roll < 30) speeds[who] = roll < 10 ? speeds[who] : value;  // the same again, or new
        for (Game* g : {&quick, &full}) {
            Animator& a = *g->animators[who];
            if (roll < 30) {
                a.SetSpeedFloat(speeds[who]);
            } else if (roll < 33) {
                a.Play(value < 1 ? "Edge" : value < 2 ? "Juggle" : "Once");
            } else if (roll < 36) {
                a.Play("Juggle", 0, start);
            } else if (roll < 39) {
                a.SetEnabled(!a.enabled());
            } else if (roll < 42) {
                g->holders[who]->SetActive(!g->holders[who]->activeSelf());
            } else if (roll < 44) {
                a.speed = value > 0 ? value : 1;
            }
            if (g == &full) {
                g->spare->SetEnabled(false);
                g->spare->SetEnabled(true);
            }
            g->rt.Step(dt);
            for (Animator* each : g->animators) {
                double at = each->cyclePosition();
                uint64_t bits;
                std::memcpy(&bits, &at, sizeof bits);
                g->trace.push_back(std::to_string(bits));
            }
        }
        if (roll >= 95) dt = frameTimes[script.Range(0, 5)];
        ASSERT_EQ(quick.trace, full.trace) << "frame " << frame;
        quick.trace.clear();
        full.trace.clear();
    }
}

}  // namespace
}  // namespace engine
