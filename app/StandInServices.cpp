/*
 * Builds the simulated outside services and sets each on the runtime under its platform interface,
 * so game code asks for the interface and gets the simulation. InstallStandIns reads each profile
 * before constructing the service that takes it. The ad mediation, analytics, attribution and
 * social services share one event log. The caller gets back only the three services it may want to
 * steer or inspect, plus the remote config keys.
 */
#include "app/StandInServices.h"

#include <stdexcept>

#include "engine/RuntimeApi.h"
#include "platform/AdMediation.h"
#include "platform/AdvertisingId.h"
#include "platform/Analytics.h"
#include "platform/Attribution.h"
#include "platform/ConsentService.h"
#include "platform/CryptoRandom.h"
#include "platform/EventLog.h"
#include "platform/SocialSdk.h"
#include "platform/standin/AdProfile.h"
#include "platform/standin/StandInAdMediation.h"
#include "platform/standin/StandInAdvertisingId.h"
#include "platform/standin/StandInAnalytics.h"
#include "platform/standin/StandInAttribution.h"
#include "platform/standin/StandInConsent.h"
#include "platform/standin/StandInSocialSdk.h"

namespace app {

namespace {

// Both failures, a missing asset and a text the reader refuses, end in a logged warning and a
// value-initialised Profile, so the caller always has something to construct its service from. The
// reader signals refusal with an empty optional and explains it through the error string.
template <class Profile, class Reader>
Profile ReadProfile(const AssetSource& assets, const std::string& path, Reader read, engine::Log& log) {
    std::optional<std::string> text = assets(path);
    if (!text) {
        log.Warning(path + " is missing; the service runs on its defaults");
        return Profile{};
    }
    std::string error;
    std::optional<Profile> profile = read(*text, &error);
    if (!profile) {
        log.Warning(path + " is unreadable (" + error + "); the service runs on its defaults");
        return Profile{};
    }
    return *profile;
}

// The match is exact and case-sensitive: "yes" gives Mode::Yes, while "Yes" or an empty text
// throws.
platform::StandInConsent::Mode ConsentMode(const std::string& name) {
    using Mode = platform::StandInConsent::Mode;
    if (name == "yes") return Mode::Yes;
    if (name == "no") return Mode::No;
    if (name == "error") return Mode::Error;
    if (name == "required") return Mode::Required;
    throw std::invalid_argument("unknown consent answer '" + name + "' (one of: yes, no, error, required)");
}

// Dots and slashes are refused, so a name such as "../consent" cannot lead out of the ads folder.
// The cast to unsigned char is needed because std::isalnum is undefined for negative char values.
bool IsProfileName(const std::string& name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) return false;
    return true;
}

}  // namespace

StandIns InstallStandIns(engine::Runtime& runtime, const AssetSource& assets, std::shared_ptr<platform::EventLog> events,
                         const StandInChoices& choices) {
    engine::Log& log = runtime.log();
    StandIns installed;
    runtime.SetService<platform::CryptoRandom>(std::make_shared<platform::SystemCryptoRandom>());

    // A profile name becomes part of a path: only plain names are accepted.
    if (!IsProfileName(choices.adProfile))
        throw std::invalid_argument("ad profile names are letters, digits, '-' and '_': '" + choices.adProfile + "'");
    // For example, "no-fill" gives "services/ads/no-fill.json".
    std::string adPath = "services/ads/" + choices.adProfile + ".json";
    std::optional<std::string> adText = assets(adPath);
    if (!adText) throw std::invalid_argument("no ad profile '" + choices.adProfile + "' (" + adPath + ")");
    std::string adError;
    std::optional<platform::AdProfile> adProfile = platform::AdProfile::Read(*adText, &adError);
    // An ad profile that exists but does not parse also throws, where the consent and analytics
    // profiles would fall back to defaults through ReadProfile.
    if (!adProfile) throw std::invalid_argument(adPath + " is unreadable: " + adError);
    installed.ads = std::make_shared<platform::StandInAdMediation>(runtime, *adProfile);
    // The log is attached before the service is published, so whoever fetches it from the runtime
    // finds it already recording.
    installed.ads->SetEventLog(events);
    runtime.SetService<platform::AdMediation>(installed.ads);

    auto consentProfile = ReadProfile<platform::StandInConsent::Profile>(
        assets, "services/consent.json",
        [](std::string_view t, std::string* e) { return platform::StandInConsent::ReadProfile(t, e); }, log);
    // Only the mode is overridden; the other consent settings stay as the profile, or its
    // defaults, gave them. Without a choice the profile's own mode holds.
    if (choices.consentMode) consentProfile.mode = ConsentMode(*choices.consentMode);
    installed.consent = std::make_shared<platform::StandInConsent>(runtime, consentProfile);
    runtime.SetService<platform::ConsentService>(installed.consent);

    auto analyticsProfile = ReadProfile<platform::StandInAnalytics::Profile>(
        assets, "services/analytics.json",
        [](std::string_view t, std::string* e) { return platform::StandInAnalytics::ReadProfile(t, e); }, log);
    for (const auto& [key, value] : analyticsProfile.remoteConfigs) installed.remoteConfigKeys.push_back(key);
    installed.analytics = std::make_shared<platform::StandInAnalytics>(runtime, events, analyticsProfile);
    runtime.SetService<platform::Analytics>(installed.analytics);
    // This service and the two after it are not part of the returned struct, so they are reached
    // through the runtime alone.
    runtime.SetService<platform::Attribution>(std::make_shared<platform::StandInAttribution>(runtime, events));
    runtime.SetService<platform::SocialSdk>(std::make_shared<platform::StandInSocialSdk>(runtime, events));
    runtime.SetService<platform::AdvertisingId>(std::make_shared<platform::StandInAdvertisingId>(runtime));
    return installed;
}

}  // namespace app
