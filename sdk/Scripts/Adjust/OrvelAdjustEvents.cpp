/*
 * Turns game and ad happenings into attribution events and hands each one to the attribution
 * service. The send methods share one path: InstantiateNewEvent makes the event with its
 * identifiers, the method adds its own partner parameters, and Track delivers it. Tokens come from
 * OrvelAdjustEventTokens for the fixed events and from the caller for the rest. Ad events go out
 * without a deduplication id; the other events sent here carry one.
 */
#include "sdk/Scripts/Adjust/OrvelAdjustEvents.h"

#include <ctime>

#include "engine/Json.h"
#include "platform/CryptoRandom.h"
#include "sdk/Logger.h"
#include "sdk/Scripts/Adjust/OrvelAdjustEventTokens.h"

using Orvel::SDK::Logger;
using platform::AdAction;
using platform::AdType;

namespace {

// Identifiers must not repeat across devices, so they come from the cryptographic source.
std::string NewIdentifier() {
    // A random source registered with the runtime takes precedence; the system source is created
    // only when there is none.
    if (auto* random = engine::Runtime::Current()->Service<platform::CryptoRandom>())
        return platform::NewGuid(*random);
    platform::SystemCryptoRandom system;
    return platform::NewGuid(system);
}

// The cast gives to_string a definite integer type, as the type behind time_t is left to the
// platform.
std::string UnixSeconds() { return std::to_string(static_cast<int64_t>(std::time(nullptr))); }

// Two overloads let each value be formatted at its own precision. Widening a float to double first
// would bring out extra digits, as 0.1f becomes about 0.100000001.
std::string Text(float value) { return engine::json::FormatFloat(value); }
std::string Text(double value) { return engine::json::FormatDouble(value); }

}  // namespace

platform::AttributionEvent OrvelAdjustEvents::InstantiateNewEvent(
    const std::string& token, const std::string& name, bool deduplicate,
    const PartnerParameters* partnerParameters) {
    platform::AttributionEvent event(token);
    // Must be set before the deduplication id, which embeds it. Thanks to that part, two events of
    // one name within the same second still get different ids.
    event.callbackId = NewIdentifier();
    if (deduplicate) event.deduplicationId = name + "_" + UnixSeconds() + "_" + event.callbackId;
    event.AddPartnerParameter("name", name);
    // A null pointer means no extra parameters. The others are added in key order, since the map
    // is sorted.
    if (partnerParameters)
        for (const auto& [key, value] : *partnerParameters) event.AddPartnerParameter(key, value);
    return event;
}

// Three pairs have a token; any other, such as a reward for an interstitial, yields nothing. The
// token is returned as a copy, so it stays valid if the table is replaced later.
std::optional<std::string> OrvelAdjustEvents::GetAdEventToken(AdAction adAction, AdType adType) {
    if (adAction == AdAction::Clicked && adType == AdType::Interstitial)
        return OrvelAdjustEventTokens::INTERSTITIAL_CLICKED();
    if (adAction == AdAction::Clicked && adType == AdType::RewardedVideo)
        return OrvelAdjustEventTokens::REWARDED_CLICKED();
    if (adAction == AdAction::RewardReceived && adType == AdType::RewardedVideo)
        return OrvelAdjustEventTokens::REWARDED_WATCHED();
    return std::nullopt;
}

void OrvelAdjustEvents::SendAdEvent(AdAction adAction, AdType adType, const std::string& adProvider,
                                    const std::string& adReason, int64_t duration) {
    std::optional<std::string> token = GetAdEventToken(adAction, adType);
    // Untracked actions end here, before an identifier is generated.
    if (!token) return;
    // The provider doubles as the event name, so "name" and "ad_provider" carry the same value.
    platform::AttributionEvent event = InstantiateNewEvent(*token, adProvider);
    event.AddPartnerParameter("ad_provider", adProvider);
    event.AddPartnerParameter("ad_reason", adReason);
    event.AddPartnerParameter("duration", std::to_string(duration));
    Track(event);
}

void OrvelAdjustEvents::LevelStarted(const std::string& levelName) {
    platform::AttributionEvent event =
        InstantiateNewEvent(OrvelAdjustEventTokens::LEVEL_STARTED(), "level_started", true);
    event.AddPartnerParameter("level_name", levelName);
    Track(event);
}

void OrvelAdjustEvents::LevelCompleted(const std::string& levelName) {
    LevelComplete(levelName, OrvelAdjustEventTokens::LEVEL_COMPLETED());
}

void OrvelAdjustEvents::LevelComplete(const std::string& levelName, const std::string& token) {
    platform::AttributionEvent event = InstantiateNewEvent(token, "level_completed", true);
    event.AddPartnerParameter("level_name", levelName);
    Track(event);
}

// Uses the same event name as LevelComplete, so the token and the four extra totals are what set
// this event apart. The counts arrive as floats and are sent as text.
void OrvelAdjustEvents::LevelCompletedLtv(const std::string& levelName, const std::string& token,
                                          float completionTime, float rewardedCount, float interstitialCount,
                                          double revenue) {
    Logger::LogInfo("Sending level completed LTV event: levelName:" + levelName +
                    " | completionTime:" + Text(completionTime) + " | rewardedCount:" + Text(rewardedCount) +
                    " | interstitialCount:" + Text(interstitialCount) + " | revenue:" + Text(revenue));
    platform::AttributionEvent event = InstantiateNewEvent(token, "level_completed", true);
    event.AddPartnerParameter("level_name", levelName);
    event.AddPartnerParameter("interstitial_count", Text(interstitialCount));
    event.AddPartnerParameter("rewarded_count", Text(rewardedCount));
    event.AddPartnerParameter("completion_time", Text(completionTime));
    event.AddPartnerParameter("total_revenue", Text(revenue));
    Track(event);
}

// The interval becomes part of the name, so 10 gives "ad_impressions_interval_10". The token is
// passed separately and is not checked against it.
void OrvelAdjustEvents::AdImpressionsInterval(const std::string& token, int interval, double revenue) {
    platform::AttributionEvent event =
        InstantiateNewEvent(token, "ad_impressions_interval_" + std::to_string(interval), true);
    event.AddPartnerParameter("revenue", Text(revenue));
    Track(event);
}

void OrvelAdjustEvents::SendFirstActivationEvent(const std::string& token) {
    Logger::LogInfo("Sending first activation event.");
    Track(InstantiateNewEvent(token, "level_complete_0", true));
}

void OrvelAdjustEvents::LevelCompletedTheme(const std::string& themeName, const std::string& token) {
    platform::AttributionEvent event = InstantiateNewEvent(token, "theme_event", true);
    event.AddPartnerParameter("theme_name", themeName);
    Track(event);
}

void OrvelAdjustEvents::SendData(const std::string& token, const std::string& eventName,
                                 const PartnerParameters* partnerParameters) {
    // Tested before the event is built; the warning is the only trace, as the caller gets no
    // result back.
    if (token.empty()) {
        engine::Runtime::Current()->log().Warning("Token is empty. Cannot send data event.");
        return;
    }
    Track(InstantiateNewEvent(token, eventName, true, partnerParameters));
}

// Without an attribution service the event is dropped silently; nothing is queued for later.
void OrvelAdjustEvents::Track(const platform::AttributionEvent& event) {
    if (auto* attribution = engine::Runtime::Current()->Service<platform::Attribution>())
        attribution->TrackEvent(event);
}
