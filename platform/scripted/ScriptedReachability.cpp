/*
 * Holds a test-set network state: queries see a change immediately, listeners hear later, and
 * repeats raise nothing.
 */
#include "platform/scripted/ScriptedReachability.h"

namespace platform {

bool ScriptedReachability::IsReachable() {
    queries++;
    return reachable_;
}

void ScriptedReachability::SetReachable(bool reachable) {
    if (reachable == reachable_) return;
    reachable_ = reachable;
    answers.Post([this, reachable] { RaiseChanged(reachable); });
}

}  // namespace platform
