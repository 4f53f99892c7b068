#pragma once

#include <map>
#include <string>

#include "platform/Vibration.h"

namespace engine {
class Log;
}

namespace platform {

/// Vibration of a host without a vibrator (the headless program): every request is counted by
/// kind ("vibrate15", "pop", "peek", ...) and logged at information level.
class CountingVibration final : public Vibration {
public:
    explicit CountingVibration(engine::Log* log = nullptr) : log_(log) {}

    void Init() override {}
    void Vibrate(int milliseconds) override { Count("vibrate" + std::to_string(milliseconds)); }
    void VibratePop() override { Count("pop"); }
    void VibratePeek() override { Count("peek"); }
    /// Counts are what matters here, so the host answers as a phone would.
    bool HasVibrator() override { return true; }

    const std::map<std::string, int>& Counts() const { return counts_; }

private:
    void Count(const std::string& kind);
    engine::Log* log_;
    std::map<std::string, int> counts_;
};

}  // namespace platform
