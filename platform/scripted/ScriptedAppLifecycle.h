#pragma once

#include <string>
#include <vector>

#include "platform/AppLifecycle.h"

namespace platform {

/// App lifecycle for tests: records closes; the app goes on running.
class ScriptedAppLifecycle final : public AppLifecycle {
public:
    std::vector<std::string> calls;  ///< "CloseApp(reason)"

    void CloseApp(const std::string& reason) override { calls.push_back("CloseApp(" + reason + ")"); }
    bool Closed() const { return !calls.empty(); }
};

}  // namespace platform
