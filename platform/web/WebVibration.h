#pragma once

#include <cstdint>
#include <vector>

#include "platform/Vibration.h"

namespace platform {

/// Vibration through the browser's navigator.vibrate. Browsers without it (desktop Safari,
/// Firefox on desktop) ignore the calls. Every request is also kept for the frame's view, so
/// the front end and its tests can see the haptics the core asked for.
class WebVibration final : public Vibration {
public:
    void Init() override {}
    void Vibrate(int milliseconds) override;
    /// 50 ms, the length of the "pop" preset.
    void VibratePop() override { Vibrate(50); }
    /// 100 ms, the length of the "peek" preset.
    void VibratePeek() override { Vibrate(100); }
    bool HasVibrator() override;

    /// The requests since the last call, in milliseconds.
    std::vector<int32_t> TakeRequests();

private:
    std::vector<int32_t> requests_;
};

}  // namespace platform
