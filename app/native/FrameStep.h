#pragma once

#include <cstdint>
#include <string>

namespace app {

/// A headless run's fixed frame step and its length in frames, checked where the command line
/// enters so every frame plays its whole step and the frame count is a real number. Shared by
/// the commands that play at a fixed step (`tamber run`, `tamber sim`).
class FrameStep {
public:
    /// The longest step the engine's clock plays whole; a longer frame counts as only this much
    /// game time, so a run at such a step would silently play less than it was asked to.
    static float MaxStep();
    /// The most frames a run may be asked for (the frame counters are signed 64-bit).
    static constexpr double kMaxFrames = 9.0e18;

    /// `dt` (the value of `dtFlag`) as a float step: above 0 after the conversion and at most
    /// MaxStep(); throws UsageError otherwise.
    static float Step(double dt, const std::string& dtFlag = "--dt");
    /// Frames in `seconds` (the value of `flag`) at `step`, rounded, so 2 s at 1/60 s are 120
    /// frames; throws UsageError when the count cannot be represented.
    static int64_t Frames(double seconds, float step, const std::string& flag = "--seconds");
};

}  // namespace app
