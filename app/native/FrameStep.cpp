/*
 * Turns times from the command line into a float step and a whole frame count, with a UsageError
 * for values outside the range of either.
 */
#include "app/native/FrameStep.h"

#include <cmath>
#include <sstream>

#include "app/native/CommandLine.h"
#include "engine/Clock.h"

namespace app {

namespace {

std::string Text(double value) {
    std::ostringstream text;
    text.precision(9);
    text << value;
    return text.str();
}

}  // namespace

float FrameStep::MaxStep() { return engine::Clock{}.maximumDeltaTime; }

float FrameStep::Step(double dt, const std::string& dtFlag) {
    auto step = static_cast<float>(dt);
    // Both are tested because 1e39 is finite as a double but not as a float; 1e-50 becomes 0 and
    // fails the next check.
    if (!std::isfinite(dt) || !std::isfinite(step))
        throw UsageError(dtFlag + " " + Text(dt) + " is too large for a 32-bit float step");
    if (!(step > 0)) throw UsageError(dtFlag + " " + Text(dt) + " is too small for a 32-bit float step");
    if (step > MaxStep())
        throw UsageError(dtFlag + " must be at most " + Text(MaxStep()) + " s, the longest frame the game plays whole, not " +
                         Text(dt));
    return step;
}

int64_t FrameStep::Frames(double seconds, float step, const std::string& flag) {
    // The float for 1/60 is slightly too large, so 2 s give about 119.99999, which truncation
    // would make 119. kMaxFrames is below 2^63, so the cast cannot overflow.
    double frames = std::round(seconds / static_cast<double>(step));
    if (!std::isfinite(frames) || frames < 0 || frames > kMaxFrames)
        throw UsageError(flag + " " + Text(seconds) + " at a step of " + Text(step) + " s is more frames than a run can count");
    return static_cast<int64_t>(frames);
}

}  // namespace app
