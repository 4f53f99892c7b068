#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Assets.h"

namespace engine {
class Runtime;
}
namespace platform {
class EventLog;
class StandInAdMediation;
class StandInAnalytics;
class StandInConsent;
}  // namespace platform

namespace app {

/// Which answers the stand-in services give, as the host was asked.
struct StandInChoices {
    std::string adProfile = "default";      ///< assets/services/ads/<name>.json
    std::optional<std::string> consentMode; ///< "yes", "no", "error" or "required"; empty: the profile's
};

/// The stand-ins of the outside services, installed alike by every host.
struct StandIns {
    std::shared_ptr<platform::StandInAdMediation> ads;
    std::shared_ptr<platform::StandInConsent> consent;
    std::shared_ptr<platform::StandInAnalytics> analytics;
    std::vector<std::string> remoteConfigKeys;  ///< the keys the analytics profile serves
};

/// Installs the cryptographic random source and the stand-ins of the analytics, attribution,
/// social, consent, advertising-id and ad mediation services, their profiles read from assets.
/// Every event they are handed goes to `events`. A profile that is missing or unreadable logs a
/// warning and the service runs on its defaults; an unknown ad profile name throws
/// std::invalid_argument so a host can report a wrong flag.
StandIns InstallStandIns(engine::Runtime& runtime, const AssetSource& assets, std::shared_ptr<platform::EventLog> events,
                         const StandInChoices& choices);

}  // namespace app
