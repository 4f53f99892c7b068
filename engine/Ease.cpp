/*
 * Maps a progress fraction to an eased one, and curve names to enum values. Evaluate pins both
 * ends and then picks a formula. Most families are written once in their "in" form, and Out and
 * InOut derive the other two by mirroring; bounce and elastic start from the "out" form instead.
 * The functions share no state, so calls may come in any order.
 */
#include "engine/Ease.h"

#include <cmath>
#include <utility>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;

float OutBounce(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

float Elastic(float t) {  // out-elastic
    // The formula alone would end near 1.0005 at t = 1, because a 2^-10 swing is still left there.
    if (t <= 0 || t >= 1) return t <= 0 ? 0.0f : 1.0f;
    return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
}

// Squeezes the "in" curve into the first half and its point reflection into the second; the halves
// meet at 0.5. InQuad at t = 0.75 gives 1 - 0.25 * 0.5 = 0.875.
float InOut(float (*in)(float), float t) {
    return t < 0.5f ? in(t * 2) * 0.5f : 1 - in((1 - t) * 2) * 0.5f;
}

float InQuad(float t) { return t * t; }
float InCubic(float t) { return t * t * t; }
float InQuart(float t) { return t * t * t * t; }
float InQuint(float t) { return t * t * t * t * t; }
float InSine(float t) { return 1 - std::cos(t * kPi / 2); }
float InExpo(float t) { return t <= 0 ? 0.0f : std::pow(2.0f, 10 * (t - 1)); }
float InCirc(float t) { return 1 - std::sqrt(std::fmax(0.0f, 1 - t * t)); }
// Runs below zero until t = kBack / (kBack + 1), about 0.63, which is the pull back before the
// move.
float InBack(float t) { return t * t * ((kBack + 1) * t - kBack); }
float InElastic(float t) { return 1 - Elastic(1 - t); }
float InBounce(float t) { return 1 - OutBounce(1 - t); }
float Out(float (*in)(float), float t) { return 1 - in(1 - t); }

// The classic spring: overshoots, wobbles and settles on 1.
float Spring(float t) {
    // The power needs 1 - t not to be negative, or it yields NaN; Evaluate's range checks ensure
    // that.
    return (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1 - t, 2.2f) + t) * (1 + 1.2f * (1 - t));
}
}  // namespace

// Input outside 0..1 is clamped, so a late last frame still lands exactly on 1.
float Evaluate(Ease e, float t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::Spring: return Spring(t);
        case Ease::InQuad: return InQuad(t);
        case Ease::OutQuad: return Out(InQuad, t);
        case Ease::InOutQuad: return InOut(InQuad, t);
        case Ease::InCubic: return InCubic(t);
        case Ease::OutCubic: return Out(InCubic, t);
        case Ease::InOutCubic: return InOut(InCubic, t);
        case Ease::InQuart: return InQuart(t);
        case Ease::OutQuart: return Out(InQuart, t);
        case Ease::InOutQuart: return InOut(InQuart, t);
        case Ease::InQuint: return InQuint(t);
        case Ease::OutQuint: return Out(InQuint, t);
        case Ease::InOutQuint: return InOut(InQuint, t);
        case Ease::InSine: return InSine(t);
        case Ease::OutSine: return Out(InSine, t);
        case Ease::InOutSine: return InOut(InSine, t);
        case Ease::InExpo: return InExpo(t);
        case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo: return InOut(InExpo, t);
        case Ease::InCirc: return InCirc(t);
        case Ease::OutCirc: return Out(InCirc, t);
        case Ease::InOutCirc: return InOut(InCirc, t);
        case Ease::InBack: return InBack(t);
        case Ease::OutBack: return Out(InBack, t);
        case Ease::InOutBack: return InOut(InBack, t);
        case Ease::InElastic: return InElastic(t);
        case Ease::OutElastic: return Elastic(t);
        case Ease::InOutElastic: return InOut(InElastic, t);
        case Ease::InBounce: return InBounce(t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce: return InOut(InBounce, t);
    }
    return t;
}

std::optional<Ease> EaseFromName(std::string_view name) {
    static constexpr std::pair<std::string_view, Ease> kNames[] = {
        {"linear", Ease::Linear},       {"spring", Ease::Spring},         {"inQuad", Ease::InQuad},
        {"outQuad", Ease::OutQuad},     {"inOutQuad", Ease::InOutQuad},   {"inCubic", Ease::InCubic},
        {"outCubic", Ease::OutCubic},   {"inOutCubic", Ease::InOutCubic}, {"inQuart", Ease::InQuart},
        {"outQuart", Ease::OutQuart},   {"inOutQuart", Ease::InOutQuart}, {"inQuint", Ease::InQuint},
        {"outQuint", Ease::OutQuint},   {"inOutQuint", Ease::InOutQuint}, {"inSine", Ease::InSine},
        {"outSine", Ease::OutSine},     {"inOutSine", Ease::InOutSine},   {"inExpo", Ease::InExpo},
        {"outExpo", Ease::OutExpo},     {"inOutExpo", Ease::InOutExpo},   {"inCirc", Ease::InCirc},
        {"outCirc", Ease::OutCirc},     {"inOutCirc", Ease::InOutCirc},   {"inBack", Ease::InBack},
        {"outBack", Ease::OutBack},     {"inOutBack", Ease::InOutBack},   {"inElastic", Ease::InElastic},
        {"outElastic", Ease::OutElastic}, {"inOutElastic", Ease::InOutElastic}, {"inBounce", Ease::InBounce},
        {"outBounce", Ease::OutBounce}, {"inOutBounce", Ease::InOutBounce},
    };
    // The match is exact and case-sensitive: "OutQuad" finds nothing.
    for (const auto& [n, e] : kNames)
        if (n == name) return e;
    return std::nullopt;
}

}  // namespace engine
