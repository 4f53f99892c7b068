#pragma once

#include "platform/Reachability.h"
#include "platform/scripted/ScriptedAnswers.h"

namespace platform {

/// Reachability for tests: the state is set by the test; listeners hear of a change on a
/// later frame, as from the device.
class ScriptedReachability final : public Reachability {
public:
    /// IsReachable calls so far; a count, not a list, since ad checks ask every frame.
    int queries = 0;
    ScriptedAnswers answers;

    bool IsReachable() override;
    /// Changes the state at once (queries see it now) and notifies on a later frame.
    void SetReachable(bool reachable);

private:
    bool reachable_ = true;
};

}  // namespace platform
