/*
 * Checks when timers and coroutine routines run, by stepping a Runtime with a fixed frame time and
 * reading back what a test component recorded. The component's callbacks and coroutines count
 * calls, note frame numbers or append to a list of steps, and the tests compare these with due
 * times worked out by hand. Tests with a table of cases build a fresh Runtime for each row, so
 * frame numbers start from zero again. Results that must outlive the component sit in a shared
 * record, which a test copies before it destroys the object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/RuntimeApi.h"

namespace engine {
namespace {

constexpr float kDt = 0.25f;  // exact in binary, so due times compare exactly

/// A component whose timers and routines count what they did.
class Clockwork : public Component {
public:
    int ticks = 0, tocks = 0, laters = 0, chained = 0;
    std::vector<int64_t> tickFrames;
    /// What the routines did; shared so a test can read it after the component is gone.
    struct Record {
        std::vector<std::string> steps;
        int liveFrames = 0;  ///< routine frames not yet destroyed
    };
    // Has to come before steps and liveFrames: members are initialised in declaration order, and
    // both references bind into the object made here.
    std::shared_ptr<Record> record = std::make_shared<Record>();
    std::vector<std::string>& steps = record->steps;
    int& liveFrames = record->liveFrames;

    void Tick() {
        ticks++;
        tickFrames.push_back(runtime().time.frameCount);
    }
    void Tock() {
        tocks++;
        steps.push_back("tock");
    }
    // Queues eight Tock calls with no delay, so tocks tells how many of the queued timers have
    // run: five Chain calls lead to 40.
    void Chain() {
        chained++;
        // Adding timers from a timer callback grows the list being walked.
        for (int i = 0; i < 8; i++) Invoke(&Clockwork::Tock, 0);
    }

    /// Counts its frame's life so a stopped routine can be seen to be freed.
    struct Alive {
        // What this points at has to outlive the coroutine frame, because the destructor writes
        // through it.
        int* count;
        explicit Alive(int* c) : count(c) { ++*count; }
        ~Alive() { --*count; }
    };

    // Logs "begin", waits as kind says, then logs "end@" with the frame it resumed in.
    // RoutineWait::None matches neither branch, so the body runs through without a co_await.
    Routine Waits(RoutineWait kind, double seconds) {
        // A local of a coroutine lives in its frame, so the count drops both when the body
        // finishes and when a suspended frame is destroyed.
        Alive alive(&liveFrames);
        steps.push_back("begin");
        if (kind == RoutineWait::GameSeconds) co_await WaitForSeconds(seconds);
        if (kind == RoutineWait::RealSeconds) co_await WaitForSecondsRealtime(seconds);
        steps.push_back("end@" + std::to_string(runtime().time.frameCount));
    }
    Routine EveryFrame() {
        Alive alive(&liveFrames);
        for (;;) {
            steps.push_back(std::to_string(runtime().time.frameCount));
            co_await NextFrame();
        }
    }
};

class SchedulerTest : public ::testing::Test {
protected:
    Runtime rt{3};
    Clockwork& clock = rt.CreateObject("clock").AddComponent<Clockwork>();
    GameObject& obj() { return clock.gameObject(); }
};

// --- timers ------------------------------------------------------------------------------

TEST_F(SchedulerTest, InvokeRepeatingKeepsOvershootSoThePhaseHolds) {
    // Ten steps reach t = 2.5, and the whole list is compared, so extra calls fail as well as
    // missing ones. A due time between two frames fires at the later one: 0.875 lies past frame 3
    // (0.75) and fires in frame 4 (1.0).
    struct Case {
        float first, period;
        std::vector<int64_t> frames;  ///< frames (t = 0.25 each) that fire in the first ten
    };
    const Case cases[] = {
        {0.25f, 0.25f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {0.0f, 0.25f, {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},  // due at 0 and 0.25 by the first frame's end
        {0.5f, 0.375f, {2, 4, 5, 7, 8, 10}},  // due .5 .875 1.25 1.625 2 2.375, not from the late fire
        {0.5f, 0.125f, {2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10}},  // two per frame
        {3.0f, 0.1f, {}},
    };
    for (const Case& c : cases) {
        Runtime local;
        auto& k = local.CreateObject("k").AddComponent<Clockwork>();
        k.InvokeRepeating(&Clockwork::Tick, c.first, c.period);
        for (int i = 0; i < 10; i++) local.Step(kDt);
        EXPECT_EQ(k.tickFrames, c.frames) << "first " << c.first << " period " << c.period;
    }
}

// 3000 frames of 1/60 s make 50 s, and 50 / 0.05 = 1000, 50 / 0.07 = 714.3, 50 / 0.1 = 500.
// Restarting the period from the frame that fired would stretch 0.07 s, which is 4.2 frames, to 5
// frames and give 600 calls instead of 714.
TEST_F(SchedulerTest, InvokeRepeatingDoesNotDriftOverAThousandPeriods) {
    struct Case {
        float period;
        int fires;  ///< in 3000 frames of 1/60 s
    };
    for (Case c : {Case{0.05f, 1000}, Case{0.07f, 714}, Case{0.1f, 500}}) {
        Runtime local;
        auto& k = local.CreateObject("k").AddComponent<Clockwork>();
        k.InvokeRepeating(&Clockwork::Tick, c.period, c.period);
        for (int i = 0; i < 3000; i++) local.Step(1.0f / 60);
        EXPECT_EQ(k.ticks, c.fires) << "period " << c.period;
    }
}

TEST_F(SchedulerTest, InvokeFiresOnceAtItsDelay) {
    clock.Invoke(&Clockwork::Tick, 0.5f);
    EXPECT_TRUE(clock.IsInvoking(&Clockwork::Tick));
    EXPECT_FALSE(clock.IsInvoking(&Clockwork::Tock));
    rt.Step(kDt);
    EXPECT_EQ(clock.ticks, 0);
    rt.Step(kDt);
    EXPECT_EQ(clock.tickFrames, (std::vector<int64_t>{2}));
    EXPECT_FALSE(clock.IsInvoking(&Clockwork::Tick));
    rt.Advance(2, kDt);
    EXPECT_EQ(clock.ticks, 1);
    EXPECT_EQ(rt.TimerCount(), 0u);
}

TEST_F(SchedulerTest, CancelInvokeOfOneMethodLeavesTheOthers) {
    // Two frames run before the cancel, so ticks and tocks stand at 2 each. Cancelling Tick alone
    // lets tocks reach 4 and the 0.75 s callback run in frame 3; cancelling all of them also drops
    // that callback.
    struct Case {
        bool all;
        int ticks, tocks, laters;
    };
    for (Case c : {Case{false, 2, 4, 1}, Case{true, 2, 2, 0}}) {
        Runtime local;
        auto& k = local.CreateObject("k").AddComponent<Clockwork>();
        k.InvokeRepeating(&Clockwork::Tick, 0.25f, 0.25f);
        k.InvokeRepeating(&Clockwork::Tock, 0.25f, 0.25f);
        k.InvokeLater([&k] { k.laters++; }, 0.75f);
        local.Step(kDt);
        local.Step(kDt);
        if (c.all)
            k.CancelInvoke();
        else
            k.CancelInvoke(&Clockwork::Tick);
        EXPECT_FALSE(k.IsInvoking(&Clockwork::Tick));
        EXPECT_EQ(k.IsInvoking(&Clockwork::Tock), !c.all);
        local.Step(kDt);
        local.Step(kDt);
        EXPECT_EQ(k.ticks, c.ticks) << "all " << c.all;
        EXPECT_EQ(k.tocks, c.tocks) << "all " << c.all;
        EXPECT_EQ(k.laters, c.laters) << "all " << c.all;
    }
}

// The object is inactive for four frames, from t = 0.5 to 1.5. The first active frame after that
// ends at 1.75 and adds one tick, not five.
TEST_F(SchedulerTest, TimersAreSilentWhileInactiveAndResumeOnPhase) {
    clock.InvokeRepeating(&Clockwork::Tick, 0.25f, 0.25f);
    rt.Step(kDt);
    rt.Step(kDt);
    obj().SetActive(false);
    rt.Advance(1, kDt);
    EXPECT_EQ(clock.ticks, 2);
    obj().SetActive(true);
    rt.Step(kDt);
    EXPECT_EQ(clock.ticks, 3) << "no burst of the missed periods";

    clock.SetEnabled(false);
    rt.Step(kDt);
    EXPECT_EQ(clock.ticks, 3) << "a disabled component is silent too";
    clock.SetEnabled(true);
    rt.Step(kDt);
    EXPECT_EQ(clock.ticks, 4);
}

TEST_F(SchedulerTest, NoTimerFiresOnceItsObjectIsDestroyed) {
    // Copied before the destroy, because clock must not be used once the step has removed the
    // object.
    auto record = clock.record;
    clock.InvokeRepeating(&Clockwork::Tock, 0.25f, 0.25f);
    clock.InvokeLater([record] { record->steps.push_back("later"); }, 0.25f);
    rt.Destroy(obj());
    rt.Step(kDt);  // both fall due in the frame of the destruction
    EXPECT_TRUE(record->steps.empty());
    EXPECT_EQ(rt.TimerCount(), 0u);
    EXPECT_EQ(rt.Objects().size(), 0u);
}

// Both delays are zero, yet the eight calls wait for frame 2. Were they run in the frame that adds
// them, a callback that queues itself again with no delay could keep that frame from ending.
TEST_F(SchedulerTest, TimerAddedFromATimerRunsOnALaterFrame) {
    clock.Invoke(&Clockwork::Chain, 0);
    rt.Step(kDt);
    EXPECT_EQ(clock.chained, 1);
    EXPECT_EQ(clock.tocks, 0);
    rt.Step(kDt);
    EXPECT_EQ(clock.tocks, 8);
}

TEST_F(SchedulerTest, ATimerCatchingUpWhileItsCallsGrowTheListKeepsItsCountAndTheirOrder) {
    // Each call adds eight timers, so the list moves under the timer between its calls.
    clock.InvokeRepeating(&Clockwork::Chain, 0, 0.0625f);
    clock.InvokeRepeating(&Clockwork::Tick, 0, 0.25f);
    rt.Step(kDt);
    EXPECT_EQ(clock.chained, 5) << "0, 1/16, ... 1/4 fell due by the end of the first frame";
    EXPECT_EQ(clock.ticks, 2) << "the timer after it fires in its frame too, at 0 and 1/4";
    EXPECT_EQ(clock.tocks, 0);
    // Four more sixteenths fall due, taking chained from 5 to 9. The 32 timers those calls add
    // wait for the next frame, so tocks is 40 and not 72.
    rt.Step(kDt);
    EXPECT_EQ(clock.chained, 9);
    EXPECT_EQ(clock.ticks, 3);
    EXPECT_EQ(clock.tocks, 40) << "the first frame's additions, each once";
}

TEST_F(SchedulerTest, TimersDueTogetherFireInCreationOrderAroundCancelsAndAdditions) {
    std::vector<std::string>& steps = clock.steps;
    Clockwork& other = rt.CreateObject("other").AddComponent<Clockwork>();
    // Created first, so it runs first. It cancels a timer of the same frame that has not had its
    // turn and adds a new one; the first must be skipped and the second held back, with "tock" and
    // "b" undisturbed.
    clock.InvokeLater(
        [&] {
            steps.push_back("a");
            other.CancelInvoke();
            clock.InvokeLater([&] { steps.push_back("added"); }, 0);
        },
        0.25f);
    other.InvokeLater([&] { steps.push_back("cancelled"); }, 0.25f);
    clock.InvokeRepeating(&Clockwork::Tock, 0.25f, 0.25f);
    clock.InvokeLater([&] { steps.push_back("b"); }, 0.25f);
    rt.Step(kDt);
    EXPECT_EQ(steps, (std::vector<std::string>{"a", "tock", "b"}));
    EXPECT_EQ(rt.TimerCount(), 2u) << "the repeating one and the one added";
    rt.Step(kDt);  // the survivors keep their order and their own due times
    // The added timer has no delay and still comes after the second "tock", because the repeating
    // timer was created earlier.
    EXPECT_EQ(steps, (std::vector<std::string>{"a", "tock", "b", "tock", "added"}));
    rt.Step(kDt);
    EXPECT_EQ(steps.back(), "tock");
    EXPECT_EQ(rt.TimerCount(), 1u);
}

TEST_F(SchedulerTest, ShortPeriodCatchUpIsBoundedPerFrame) {
    clock.InvokeRepeating(&Clockwork::Tick, 0, 0.001f);
    rt.Step(kDt);  // 250 periods are due
    EXPECT_GT(clock.ticks, 0);
    EXPECT_LT(clock.ticks, 250);
    int first = clock.ticks;
    // With game time stopped no new periods fall due, so further ticks can come from the backlog
    // alone.
    rt.time.timeScale = 0;
    rt.Step(kDt);  // the backlog is worked off later, not dropped
    EXPECT_GT(clock.ticks, first);
}

TEST_F(SchedulerTest, TimersFarAheadOrPassedByALongFrameFireInTheirFrame) {
    struct Case {
        float delay, dt;
        int64_t frame;  ///< the frame that fires it
    };
    const Case cases[] = {
        {0.25f, 0.25f, 1},    // the next slot
        {20.0f, 0.25f, 80},   // beyond the near slots, brought near as time comes
        {600.0f, 0.5f, 1200}, // minutes ahead
        {20.0f, 10.0f, 2},    // frames longer than the near slots reach
        {9.0f, 30.0f, 1},
    };
    for (Case c : cases) {
        Runtime local;
        // Has to exceed the longest dt in the table, 30 s, so that this limit does not shorten the
        // long frames.
        local.time.maximumDeltaTime = 100;
        auto& k = local.CreateObject("k").AddComponent<Clockwork>();
        k.Invoke(&Clockwork::Tick, c.delay);
        for (int64_t i = 0; i < c.frame + 3; i++) local.Step(c.dt);
        EXPECT_EQ(k.tickFrames, (std::vector<int64_t>{c.frame})) << c.delay << " s at " << c.dt;
    }
}

TEST_F(SchedulerTest, CancelledTimersFarAheadLeaveTheRestOnTime) {
    for (int i = 0; i < 300; i++) clock.Invoke(&Clockwork::Tock, 30.0f + static_cast<float>(i));
    clock.InvokeRepeating(&Clockwork::Tick, 0.25f, 0.25f);
    clock.CancelInvoke(&Clockwork::Tock);
    rt.Step(kDt);
    EXPECT_EQ(rt.TimerCount(), 1u);
    // One frame has already run, hence the subtraction: 400 s in total at four ticks a second make
    // 1600.
    rt.Advance(400 - kDt, kDt);
    EXPECT_EQ(clock.tocks, 0);
    EXPECT_EQ(clock.ticks, 1600);
}

// --- routines ----------------------------------------------------------------------------

TEST_F(SchedulerTest, RoutineRunsSynchronouslyToItsFirstWait) {
    clock.StartRoutine(clock.Waits(RoutineWait::GameSeconds, 0.5));
    EXPECT_EQ(clock.steps, (std::vector<std::string>{"begin"}));
    EXPECT_EQ(rt.RoutineCount(), 1u);

    clock.StartRoutine(clock.Waits(RoutineWait::None, 0));  // no wait: done inside the call
    EXPECT_EQ(clock.steps, (std::vector<std::string>{"begin", "begin", "end@0"}));
}

// At scale 0.5 a frame of 0.25 s brings 0.125 s of game time, so the 0.5 s game wait ends in frame
// 4. At scale 0 it stays pending and still counts as a routine, while the real-time wait ends in
// frame 2 at either scale.
TEST_F(SchedulerTest, RoutineWaitsOnGameOrRealTime) {
    struct Case {
        RoutineWait kind;
        float timeScale;
        std::string end;  ///< frame the routine ends in, within 8 frames
    };
    const Case cases[] = {
        {RoutineWait::GameSeconds, 1, "end@2"},
        {RoutineWait::GameSeconds, 0.5f, "end@4"},
        {RoutineWait::GameSeconds, 0, ""},
        {RoutineWait::RealSeconds, 1, "end@2"},
        {RoutineWait::RealSeconds, 0, "end@2"},
    };
    for (const Case& c : cases) {
        Runtime local;
        auto& k = local.CreateObject("k").AddComponent<Clockwork>();
        local.time.timeScale = c.timeScale;
        k.StartRoutine(k.Waits(c.kind, 0.5));
        for (int i = 0; i < 8; i++) local.Step(kDt);
        std::vector<std::string> expected{"begin"};
        if (!c.end.empty()) expected.push_back(c.end);
        EXPECT_EQ(k.steps, expected) << "kind " << static_cast<int>(c.kind) << " scale " << c.timeScale;
        EXPECT_EQ(local.RoutineCount(), c.end.empty() ? 1u : 0u);
    }
}

TEST_F(SchedulerTest, NextFrameResumesOncePerFrame) {
    clock.StartRoutine(clock.EveryFrame());
    rt.Step(kDt);
    rt.Step(kDt);
    rt.Step(kDt);
    EXPECT_EQ(clock.steps, (std::vector<std::string>{"0", "1", "2", "3"}));
}

TEST_F(SchedulerTest, StopRoutineEndsItAndFreesItsFrame) {
    RoutineId id = clock.StartRoutine(clock.EveryFrame());
    RoutineId other = clock.StartRoutine(clock.Waits(RoutineWait::GameSeconds, 100));
    EXPECT_TRUE(id);
    rt.Step(kDt);
    // No "2" may follow this, and the one frame left alive belongs to the 100 s wait.
    clock.StopRoutine(id);
    rt.Step(kDt);
    EXPECT_EQ(clock.steps, (std::vector<std::string>{"0", "begin", "1"}));
    EXPECT_EQ(clock.liveFrames, 1) << "the stopped routine's locals are destroyed";
    EXPECT_EQ(rt.RoutineCount(), 1u);
    clock.StopAllRoutines();
    rt.Step(kDt);
    EXPECT_EQ(clock.liveFrames, 0);
    (void)other;
}

TEST_F(SchedulerTest, RoutinesStopOnDeactivationAndDoNotComeBack) {
    clock.StartRoutine(clock.EveryFrame());
    rt.Step(kDt);
    // Timers resume after reactivation, but a routine is ended for good: its frame is freed and
    // nothing follows "1".
    obj().SetActive(false);
    rt.Step(kDt);
    obj().SetActive(true);
    rt.Step(kDt);
    EXPECT_EQ(clock.steps, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(clock.liveFrames, 0);
    EXPECT_EQ(rt.RoutineCount(), 0u);
}

TEST_F(SchedulerTest, DisablingTheComponentLeavesItsRoutinesRunning) {
    clock.StartRoutine(clock.EveryFrame());
    // A disabled component silences its timers, whereas routines go on as long as the object is
    // active.
    clock.SetEnabled(false);
    rt.Step(kDt);
    rt.Step(kDt);
    EXPECT_EQ(clock.steps, (std::vector<std::string>{"0", "1", "2"}));
}

TEST_F(SchedulerTest, RoutinesStopOnDestroy) {
    auto record = clock.record;
    clock.StartRoutine(clock.EveryFrame());
    clock.StartRoutine(clock.Waits(RoutineWait::GameSeconds, 0.25));
    rt.Destroy(obj());
    rt.Step(kDt);  // the wait would end in this frame
    EXPECT_EQ(record->steps, (std::vector<std::string>{"0", "begin"}));
    EXPECT_EQ(record->liveFrames, 0);
    EXPECT_EQ(rt.RoutineCount(), 0u);
}

TEST(SchedulerTeardownTest, RuntimeFreesPendingRoutinesWithIt) {
    // Declared outside the block, because the routine's Alive writes to it while the Runtime is
    // being destroyed.
    int live = 0;
    {
        Runtime local;
        auto& k = local.CreateObject("k").AddComponent<Clockwork>();
        // The counter is a parameter and not a capture: parameters are copied into the coroutine
        // frame, while captures stay in the lambda object, a temporary that is gone after this
        // statement.
        k.StartRoutine([](int* counter) -> Routine {
            Clockwork::Alive alive(counter);
            for (;;) co_await NextFrame();
        }(&live));
        local.Step(kDt);
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
}

}  // namespace
}  // namespace engine
