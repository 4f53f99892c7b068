#pragma once

#include <string>
#include <vector>

#include "platform/Vibration.h"

namespace platform {

/// Vibration for tests: records every call.
class ScriptedVibration final : public Vibration {
public:
    bool hasVibrator = true;         ///< the answer of HasVibrator
    std::vector<std::string> calls;  ///< "Init", "Vibrate(15)", "VibratePop", "VibratePeek", "HasVibrator"

    void Init() override { calls.push_back("Init"); }
    void Vibrate(int milliseconds) override { calls.push_back("Vibrate(" + std::to_string(milliseconds) + ")"); }
    void VibratePop() override { calls.push_back("VibratePop"); }
    void VibratePeek() override { calls.push_back("VibratePeek"); }
    bool HasVibrator() override {
        calls.push_back("HasVibrator");
        return hasVibrator;
    }
};

}  // namespace platform
