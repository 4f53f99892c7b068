/*
 * Checks the easing curves as plain functions and the tweens as objects driven by a Runtime's
 * frames. The curve tests look up names, sample Evaluate and compare with values worked out by
 * hand. The tween tests start a tween through a static call, set its options on the returned
 * reference before the first step, then step the runtime and look at the target, the completion
 * count and the number of tweens still held. Frames of 0.25 s are exact in binary, so the tests
 * using them know which frame a tween ends in.
 */
#include "engine/Tween.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "engine/RuntimeApi.h"
#include "engine/Ui.h"

namespace engine {
namespace {

// Every curve by the name the game's data uses.
constexpr const char* kEaseNames[] = {
    "linear",    "spring",     "inQuad",       "outQuad",    "inOutQuad",    "inCubic",  "outCubic",
    "inOutCubic", "inQuart",   "outQuart",     "inOutQuart", "inQuint",      "outQuint", "inOutQuint",
    "inSine",    "outSine",    "inOutSine",    "inExpo",     "outExpo",      "inOutExpo", "inCirc",
    "outCirc",   "inOutCirc",  "inBack",       "outBack",    "inOutBack",    "inElastic", "outElastic",
    "inOutElastic", "inBounce", "outBounce",   "inOutBounce",
};

Ease Named(const char* name) { return EaseFromName(name).value(); }

// --- eases -------------------------------------------------------------------------------

TEST(EaseTest, NamesMapOneToOneOntoTheCurves) {
    std::set<Ease> seen;
    for (const char* name : kEaseNames) {
        auto ease = EaseFromName(name);
        ASSERT_TRUE(ease) << name;
        EXPECT_TRUE(seen.insert(*ease).second) << name << " maps onto a curve already named";
    }
    // The count proves that no curve lacks a name, provided the enumerators run from 0 without
    // gaps and InOutBounce stays the last of them.
    EXPECT_EQ(seen.size(), static_cast<size_t>(Ease::InOutBounce) + 1);
    for (const char* bad : {"", "OutExpo", "easeOutExpo", "outexpo", "linear "}) EXPECT_FALSE(EaseFromName(bad)) << bad;
}

// Inputs outside 0 to 1 must give the end values exactly. The 0.01 tolerance near the ends leaves
// room for steep curves: outCirc at 0.000001 is already about 0.0014.
TEST(EaseTest, EveryCurveRunsFromZeroToOneContinuously) {
    for (const char* name : kEaseNames) {
        Ease e = Named(name);
        EXPECT_EQ(Evaluate(e, 0), 0.0f) << name;
        EXPECT_EQ(Evaluate(e, 1), 1.0f) << name;
        EXPECT_EQ(Evaluate(e, -0.5f), 0.0f) << name;
        EXPECT_EQ(Evaluate(e, 1.5f), 1.0f) << name;
        // No jump at either end.
        EXPECT_NEAR(Evaluate(e, 1e-6f), 0.0f, 0.01f) << name;
        EXPECT_NEAR(Evaluate(e, 1 - 1e-6f), 1.0f, 0.01f) << name;
    }
}

TEST(EaseTest, KnownPoints) {
    struct Case {
        const char* name;
        float t, value;
    };
    // The values follow from the formulas: outExpo at 0.5 is 1 - 2^-5 = 0.96875, inCirc at 0.6 is
    // 1 - sqrt(1 - 0.36) = 0.2, and inOutCubic at 0.75 is 1 - 0.5^3 / 2 = 0.9375. outBounce first
    // touches 1 at 1 / 2.75.
    const Case cases[] = {
        {"linear", 0.5f, 0.5f},      {"linear", 0.2f, 0.2f},     {"outExpo", 0.5f, 0.96875f},
        {"inExpo", 0.5f, 0.03125f},  {"inQuad", 0.5f, 0.25f},    {"outQuad", 0.5f, 0.75f},
        {"inOutQuad", 0.25f, 0.125f}, {"inOutQuad", 0.5f, 0.5f}, {"inCubic", 0.5f, 0.125f},
        {"outCubic", 0.5f, 0.875f},  {"inQuart", 0.5f, 0.0625f}, {"inQuint", 0.5f, 0.03125f},
        {"inOutSine", 0.5f, 0.5f},   {"outSine", 0.5f, 0.70710678f}, {"inCirc", 0.6f, 0.2f},
        {"outBounce", 1 / 2.75f, 1.0f}, {"inOutCubic", 0.75f, 0.9375f},
    };
    for (const Case& c : cases) EXPECT_NEAR(Evaluate(Named(c.name), c.t), c.value, 1e-5f) << c.name << " at " << c.t;
}

// Finds the lowest or highest of 999 samples strictly between 0 and 1. The ends are left out,
// since they are fixed at 0 and 1, and best starts far outside the range so that the first sample
// replaces it.
float Extreme(Ease e, bool lowest) {
    float best = lowest ? 1e9f : -1e9f;
    for (int i = 1; i < 1000; i++) {
        float v = Evaluate(e, static_cast<float>(i) / 1000.0f);
        best = lowest ? std::min(best, v) : std::max(best, v);
    }
    return best;
}

TEST(EaseTest, BackAndSpringLeaveTheRange) {
    EXPECT_LT(Extreme(Ease::InBack, true), -0.09f);   // the back ease dips by about 10 %
    EXPECT_GT(Extreme(Ease::OutBack, false), 1.09f);
    EXPECT_GT(Extreme(Ease::Spring, false), 1.05f);
    // The spring settles on the target: the last stretch stays close to 1.
    for (float t = 0.9f; t < 1; t += 0.01f) EXPECT_NEAR(Evaluate(Ease::Spring, t), 1.0f, 0.05f) << t;
    // The counterpart to the curves above: outExpo must not overshoot.
    EXPECT_GE(Extreme(Ease::OutExpo, true), 0.0f);
    EXPECT_LE(Extreme(Ease::OutExpo, false), 1.0f);
}

// --- tweens ------------------------------------------------------------------------------

class TweenTest : public ::testing::Test {
protected:
    Runtime rt{11};
    GameObject& obj = rt.CreateObject("cube");
    int completions = 0;
    // The callback holds a pointer to the fixture and can be given to several tweens, whose
    // completions then add up in one counter.
    std::function<void()> Count() {
        return [this] { completions++; };
    }
};

TEST_F(TweenTest, EachKindLandsExactlyOnItsTargetAndCompletesOnce) {
    // Awkward values: a plain lerp at 1 misses these by an ulp.
    const Vector3 start{0.137f, 0.274f, 0.411f};
    const Vector3 target{-0.071f, -0.142f, -0.426f};
    struct Case {
        const char* kind;
        std::function<TweenRef(GameObject&)> make;
        std::function<bool(const Transform&)> reached;
    };
    const Case cases[] = {
        {"MoveLocalX", [&](GameObject& o) { return Tween::MoveLocalX(o, target.x, 1); },
         [&](const Transform& t) { return t.localPosition == Vector3{target.x, start.y, start.z}; }},
        {"MoveLocalY", [&](GameObject& o) { return Tween::MoveLocalY(o, target.y, 1); },
         [&](const Transform& t) { return t.localPosition == Vector3{start.x, target.y, start.z}; }},
        {"MoveLocalZ", [&](GameObject& o) { return Tween::MoveLocalZ(o, target.z, 1); },
         [&](const Transform& t) { return t.localPosition == Vector3{start.x, start.y, target.z}; }},
        {"MoveLocal", [&](GameObject& o) { return Tween::MoveLocal(o, target, 1); },
         [&](const Transform& t) { return t.localPosition == target; }},
        {"Move", [&](GameObject& o) { return Tween::Move(o, target, 1); },
         [&](const Transform& t) { return t.position() == target; }},
        {"Scale", [&](GameObject& o) { return Tween::Scale(o, target, 1); },
         [&](const Transform& t) { return t.localScale == target; }},
        {"Rotate", [&](GameObject& o) { return Tween::Rotate(o, {10, 250, 30}, 1); },
         [&](const Transform& t) {
             // Compares the four components exactly, since an angle within some tolerance would
             // not show that the tween ended on the target itself.
             Quaternion q = Quaternion::Euler(10, 250, 30);
             return t.localRotation.x == q.x && t.localRotation.y == q.y && t.localRotation.z == q.z &&
                    t.localRotation.w == q.w;
         }},
    };
    for (const Case& c : cases) {
        Runtime local;
        GameObject& o = local.CreateObject("o");
        o.transform().SetLocalPosition(start);
        o.transform().SetLocalScale(start);
        int done = 0;
        // OutBack is past the target shortly before the end, so the last step has to come back to
        // it and cannot rely on a value that creeps up on it.
        c.make(o).SetEase(Ease::OutBack).OnComplete([&] { done++; });
        for (int i = 0; i < 9; i++) local.Step(0.1f);
        EXPECT_FALSE(c.reached(o.transform())) << c.kind << " arrived early";
        EXPECT_EQ(done, 0) << c.kind;
        local.Advance(1, 0.1f);
        EXPECT_TRUE(c.reached(o.transform())) << c.kind;
        EXPECT_EQ(done, 1) << c.kind;
        EXPECT_EQ(local.tweens().Count(), 0u) << c.kind;
    }
}

// Half of the duration has passed, and outQuad at 0.5 is 1 - 0.5^2 = 0.75.
TEST_F(TweenTest, EaseShapesTheProgress) {
    Tween::MoveLocalX(obj, 1, 1).SetEase(Ease::OutQuad);
    rt.Step(0.25f);
    rt.Step(0.25f);
    EXPECT_FLOAT_EQ(obj.transform().localPosition.x, 0.75f);
}

TEST_F(TweenTest, DelayHoldsTheStartAndTheStartValueIsTakenWhenItBegins) {
    obj.transform().SetLocalScale({1, 1, 1});
    Tween::Scale(obj, {3, 3, 3}, 0.5f).SetDelay(0.5f).OnComplete(Count());
    rt.Step(0.25f);
    // The tween begins at 0.5 s and must start from this 2, not from the 1 in place when it was
    // made. Halfway, at 0.75 s, that gives 2.5; starting from 1 would give 2.
    obj.transform().SetLocalScale({2, 2, 2});  // changed during the delay
    rt.Step(0.25f);
    EXPECT_EQ(obj.transform().localScale.x, 2);
    rt.Step(0.25f);
    EXPECT_FLOAT_EQ(obj.transform().localScale.x, 2.5f);
    EXPECT_EQ(completions, 0);
    rt.Step(0.25f);
    EXPECT_EQ(obj.transform().localScale.x, 3);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, DestroyedTargetEndsSilently) {
    struct Case {
        float destroyAfter;  ///< seconds into a 1 s tween
    };
    for (Case c : {Case{0.5f}, Case{0.75f}}) {
        Runtime local;
        GameObject& o = local.CreateObject("o");
        int done = 0;
        Tween::MoveLocalX(o, 5, 1).OnComplete([&] { done++; });
        local.Advance(c.destroyAfter, 0.25f);
        // Destroyed with half or a quarter of the tween left. The tween has to leave the list
        // without calling back, even though the time it would have ended passes.
        local.Destroy(o);
        local.Advance(2, 0.25f);
        EXPECT_EQ(done, 0) << c.destroyAfter;
        EXPECT_EQ(local.tweens().Count(), 0u);
    }
}

TEST_F(TweenTest, TargetMarkedInTheFrameItWouldCompleteGetsNoCallback) {
    int done = 0;
    Tween::Scale(obj, {2, 2, 2}, 0.25f).OnComplete([&] { done++; });
    // The tween's whole duration fits into the next step, so the mark on the target has to win
    // over the completion in that same frame.
    rt.Destroy(obj);
    rt.Step(0.25f);
    EXPECT_EQ(done, 0);
}

TEST_F(TweenTest, KillStopsWithoutCompleting) {
    TweenRef t = Tween::MoveLocalX(obj, 10, 1).OnComplete(Count());
    rt.Step(0.25f);
    // Read and not worked out, so the check does not depend on the default ease.
    float x = obj.transform().localPosition.x;
    EXPECT_TRUE(t.IsActive());
    t.Kill();
    EXPECT_FALSE(t.IsActive());
    rt.Advance(2, 0.25f);
    EXPECT_EQ(obj.transform().localPosition.x, x);
    EXPECT_EQ(completions, 0);
    t.Kill();  // a second kill of a finished tween is harmless

    Tween::MoveLocalX(obj, 10, 1);
    Tween::Scale(obj, {2, 2, 2}, 1);
    // Has no target object, so KillAll on obj must spare it; its call at 0.5 s is the single
    // completion counted below.
    TweenRef other = Tween::DelayedCall(0.5f, Count());
    Tween::KillAll(obj);
    rt.Advance(1, 0.25f);
    EXPECT_EQ(obj.transform().localPosition.x, x);
    EXPECT_EQ(completions, 1) << "KillAll leaves tweens of other targets";
    EXPECT_FALSE(other.IsActive());
}

TEST_F(TweenTest, RealtimeTweenRunsWhileGameTimeIsStopped) {
    GameObject& frozen = rt.CreateObject("frozen");
    Tween::MoveLocalX(obj, 1, 0.5f).SetIgnoreTimeScale().OnComplete(Count());
    Tween::MoveLocalX(frozen, 1, 0.5f);
    // Stops game time for both tweens, but the steps still bring real time, which moves the one
    // that ignores the scale.
    rt.time.timeScale = 0;
    rt.Advance(0.5, 0.25f);
    EXPECT_EQ(obj.transform().localPosition.x, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(frozen.transform().localPosition.x, 0);
}

TEST_F(TweenTest, RotateAroundTurnsByTheTotalAngleEvenWithOvershoot) {
    obj.transform().SetLocalPosition({1, 2, 3});
    // 450 degrees is a full turn and 90 more, so the final rotation equals one of 90.
    // Interpolating between the start and end rotations would lose the full turn, which is why the
    // angle itself has to be eased.
    Tween::RotateAround(obj, {0, 1, 0}, 450, 1).SetEase(Ease::OutBack).OnComplete(Count());
    rt.Step(0.25f);
    rt.Step(0.25f);
    EXPECT_GT(Quaternion::Angle(obj.transform().rotation(), Quaternion::Identity()), 1);
    rt.Advance(1, 0.25f);
    EXPECT_LT(Quaternion::Angle(obj.transform().rotation(), Quaternion::AngleAxis(90, {0, 1, 0})), 0.05f);
    EXPECT_EQ(obj.transform().localPosition, (Vector3{1, 2, 3})) << "about its own position";
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, ValueAndColorTweensReportEveryStepAndEndOnTheTarget) {
    std::vector<float> values;
    // Two steps of 0.25 s cover the duration, so the callback reports the midpoint, 0.033, and
    // then the target. The two further steps of the Advance must report nothing.
    Tween::Value(0.137f, -0.071f, 0.5f, [&](float v) { values.push_back(v); });
    auto& image = obj.AddComponent<Image>();
    image.color = {0.137f, 0.274f, 0.411f, 1};
    Color target{-0.071f, 0.9f, 0.3f, 0.2f};  // not a real colour, but a lerp-unfriendly one
    Tween::Color(image, target, 0.5f);
    rt.Advance(1, 0.25f);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_FLOAT_EQ(values[0], (0.137f - 0.071f) / 2);
    EXPECT_EQ(values[1], -0.071f);
    EXPECT_EQ(image.color, target);
}

TEST_F(TweenTest, DelayedCallFiresOnceAfterItsDelayNeverInsideTheCall) {
    int now = 0;
    // Even with no delay the call waits for the next step, so the caller can finish its own work
    // before the callback runs.
    Tween::DelayedCall(0, [&] { now++; });
    Tween::DelayedCall(0.75f, Count());
    EXPECT_EQ(now, 0);
    rt.Step(0.25f);
    EXPECT_EQ(now, 1);
    rt.Step(0.25f);
    EXPECT_EQ(completions, 0);
    rt.Step(0.25f);
    EXPECT_EQ(completions, 1);
    rt.Advance(2, 0.25f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(now, 1);
}

TEST_F(TweenTest, TweenRestartedFromItsCompletionLoops) {
    // Refers to itself and to the test's locals by reference, so it has to stay in scope while the
    // runtime is stepped. The scale is put back to 1 first, because the new tween takes its start
    // value from the object.
    std::function<void()> pulse = [&] {
        completions++;
        obj.transform().SetLocalScale({1, 1, 1});
        Tween::Scale(obj, {2, 2, 2}, 0.5f).OnComplete(pulse);
    };
    Tween::Scale(obj, {2, 2, 2}, 0.5f).OnComplete(pulse);
    // 5 s are 20 frames, and at two frames a cycle that makes 10 completions. The tween left over
    // is the one the tenth completion started.
    rt.Advance(5, 0.25f);
    // A tween made by a completion starts next frame, so each cycle is exactly two frames.
    EXPECT_EQ(completions, 10);
    EXPECT_EQ(rt.tweens().Count(), 1u);
}

TEST_F(TweenTest, TweensFollowTheirObjectsRuntimeNotTheCurrentOne) {
    Runtime other;  // now current
    // The tween has to be listed with the runtime that owns obj, or stepping rt would not move it.
    Tween::MoveLocalX(obj, 1, 0.25f);
    EXPECT_EQ(rt.tweens().Count(), 1u);
    EXPECT_EQ(other.tweens().Count(), 0u);
    rt.Step(0.25f);
    EXPECT_EQ(obj.transform().localPosition.x, 1);
}

}  // namespace
}  // namespace engine
