#pragma once

#include <functional>

#include "engine/RuntimeApi.h"
#include "platform/AdMediation.h"

/// What the interstitial, rewarded and banner controllers share: the mediation client their ad
/// objects come from and the reload back-off after a failed load. Their ad objects' listeners
/// are engine::WeakCallback entries: the client keeps its ad objects, and their listeners, longer
/// than the scene may keep the controller.
class IronSourceAdController : public engine::Component {
protected:
    /// The installed mediation client; throws platform::AdMediationError when there is none.
    platform::AdMediation& Client() const;

    /// Runs `reload` after a back-off: 2, 4, 8 ... 64 seconds of real time for consecutive
    /// failures, as the mediation vendor advises (never in a tight loop). A pending reload is
    /// replaced.
    void ScheduleReload(std::function<void()> reload);
    /// A successful load: the next failure waits the shortest back-off again.
    void ResetReloadBackoff() { consecutiveLoadFailures_ = 0; }

private:
    engine::Routine ReloadAfter(double seconds, std::function<void()> reload);

    int consecutiveLoadFailures_ = 0;
    engine::RoutineId reloadRoutine_;
};
