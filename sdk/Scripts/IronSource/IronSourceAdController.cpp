/*
 * Finds the mediation client and spaces out the reloads after failed loads; a new failure replaces
 * the waiting routine with one that waits by the current failure count.
 */
#include "sdk/Scripts/IronSource/IronSourceAdController.h"

#include <algorithm>
#include <utility>

namespace {
// Exponent cap of the reload back-off: 2^6 = 64 seconds.
constexpr int kMaxBackoffExponent = 6;
}  // namespace

platform::AdMediation& IronSourceAdController::Client() const {
    platform::AdMediation* client = runtime().Service<platform::AdMediation>();
    if (!client) throw platform::AdMediationError("no ad mediation client is installed");
    return *client;
}

void IronSourceAdController::ScheduleReload(std::function<void()> reload) {
    consecutiveLoadFailures_++;
    // Failure one shifts by 1 and waits 2 seconds; failure nine is capped at 6 and waits 64.
    double delay = static_cast<double>(1 << std::min(consecutiveLoadFailures_, kMaxBackoffExponent));
    StopRoutine(reloadRoutine_);
    reloadRoutine_ = StartRoutine(ReloadAfter(delay, std::move(reload)));
}

engine::Routine IronSourceAdController::ReloadAfter(double seconds, std::function<void()> reload) {
    co_await engine::WaitForSecondsRealtime(seconds);
    // Cleared before the call: if the reload leads straight back to ScheduleReload, StopRoutine
    // must not get the id of this routine, which is still running.
    reloadRoutine_ = {};
    reload();
}
