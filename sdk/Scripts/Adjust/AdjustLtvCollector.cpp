/*
 * Loads the play time, ad counts and revenue from the preferences in Start, adds to them while the
 * game runs, and writes them back. Ad counts and revenue are stored at each change, while play
 * time grows every frame and is stored on a pause or a scene load. Each counted ad also passes the
 * new totals to the interval manager. When a level completes, SendLtvEvent looks its number up
 * among the milestone tokens copied in Awake and sends all four totals with the token, so Awake
 * has to run before the first lookup.
 */
#include "sdk/Scripts/Adjust/AdjustLtvCollector.h"

#include <cstdlib>
#include <stdexcept>

#include "engine/Json.h"
#include "engine/WeakCallback.h"
#include "platform/Attribution.h"
#include "sdk/Logger.h"
#include "sdk/Scripts/Adjust/OrvelAdjustEventTokens.h"
#include "sdk/Scripts/Adjust/OrvelSDKEventsManager.h"
#include "store/PlayerPrefsPro.h"

using Orvel::SDK::Logger;

namespace {

constexpr const char* kTimeFinishedKey = "TimeFinishedLevel";
constexpr const char* kInterstitialsKey = "TotalViewedInterstitialAds";
constexpr const char* kRewardedKey = "TotalViewedRewardedAds";
constexpr const char* kRevenueKey = "TotalRevenue";

// Accepts the text only if strtod consumes all of it: "1.5" gives 1.5, while "1.5x" stops at the x
// and throws. Start catches the exception.
double ParseRevenue(const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // The empty text needs its own test: strtod leaves end on the terminator there, which would
    // otherwise pass as a complete number 0.
    if (text.empty() || *end != '\0')
        throw std::runtime_error("The input string '" + text + "' was not in a correct format.");
    return value;
}

}  // namespace

void AdjustLtvCollector::Awake() {
    if (!BecomeInstance()) return;
    // The keys are plain decimal numbers such as "7", the form LevelManager passes as the level
    // name, while the table's row is the padded LEVEL_COMPLETED_007. Find returns null for an
    // unknown row, so every milestone level must have a row. The tokens are copied, so a Configure
    // call has to come before this to have an effect here.
    for (int level : OrvelAdjustEventTokens::MilestoneLevels())
        adjustLevelCompleteTokenLookup[std::to_string(level)] =
            *OrvelAdjustEventTokens::Find(OrvelAdjustEventTokens::MilestoneRow(level));
}

void AdjustLtvCollector::Start() {
    try {
        timeFinished = PlayerPrefsPro::GetFloat(kTimeFinishedKey, 0);
        Logger::LogInfo("Loaded timeFinished: " + engine::json::FormatFloat(static_cast<float>(timeFinished)) +
                        " from PlayerPrefsPro");
        totalViewedInterstitialAds = PlayerPrefsPro::GetInt(kInterstitialsKey, 0);
        Logger::LogInfo("Loaded totalViewedInterstitialAds: " + std::to_string(totalViewedInterstitialAds) +
                        " from PlayerPrefsPro");
        totalViewedRewardedAds = PlayerPrefsPro::GetInt(kRewardedKey, 0);
        Logger::LogInfo("Loaded totalViewedRewardedAds: " + std::to_string(totalViewedRewardedAds) +
                        " from PlayerPrefsPro");
        // Revenue is kept as text, unlike the play time, which is stored as a float. A first run
        // has no entry and parses the default "0". This is read last, so a text that does not
        // parse leaves the three counters above loaded and totalRevenue as it was.
        totalRevenue = ParseRevenue(PlayerPrefsPro::GetString(kRevenueKey, "0"));
        Logger::LogInfo("Loaded totalRevenue: " + engine::json::FormatDouble(totalRevenue) +
                        " from PlayerPrefsPro");
    } catch (const std::exception& failure) {
        // The counters read so far stay; without the registration the play time is saved on pause only.
        Logger::LogError(std::string("Error initializing AdjustLtvCollector: ") + failure.what());
        return;
    }
    // The handle is kept so that OnDestroy can remove the listener; it stays 0 when Start left
    // early.
    sceneLoadedListener_ =
        runtime().AddSceneLoadedListener(engine::WeakCallback(this, &AdjustLtvCollector::OnSceneLoaded));
}

void AdjustLtvCollector::OnSceneLoaded(int) { SaveTimeFinished(); }

void AdjustLtvCollector::Update() {
    // Unscaled: a paused game time still counts as play time while frames run.
    if (runtime().activeSceneBuildIndex() != LOADING_SCENE) timeFinished += runtime().time.unscaledDeltaTime;
}

void AdjustLtvCollector::OnApplicationPause(bool paused) {
    if (paused) SaveTimeFinished();
}

void AdjustLtvCollector::OnDestroy() {
    if (sceneLoadedListener_) runtime().RemoveSceneLoadedListener(sceneLoadedListener_);
    sceneLoadedListener_ = 0;
    ReleaseInstance();
}

// --- counting -------------------------------------------------------------------------------------

void AdjustLtvCollector::IncrementInterstitialAdViewed() {
    // The count goes up before the event is sent, so the interval check includes the ad just
    // watched; the new total is stored afterwards.
    totalViewedInterstitialAds++;
    SendImpressionsEvent();
    PlayerPrefsPro::SetInt(kInterstitialsKey, totalViewedInterstitialAds);
    PlayerPrefsPro::Save();
}

void AdjustLtvCollector::IncrementRewardedAdViewed() {
    totalViewedRewardedAds++;
    SendImpressionsEvent();
    PlayerPrefsPro::SetInt(kRewardedKey, totalViewedRewardedAds);
    PlayerPrefsPro::Save();
}

void AdjustLtvCollector::AddRevenue(double revenue) {
    totalRevenue += revenue;
    PlayerPrefsPro::SetString(kRevenueKey, engine::json::FormatDouble(totalRevenue));
    PlayerPrefsPro::Save();
}

// --- events ---------------------------------------------------------------------------------------

bool AdjustLtvCollector::SendLtvEvent(const std::string& levelName) {
    // False means that nothing was sent, and LevelManager then sends the plain completion event
    // instead. Level 105 is a milestone and returns true; level 101 is not and returns false.
    std::string token;
    if (!TryGetAdjustLevelToken(levelName, token)) return false;
    // Rewarded ads come before interstitials in this call. Both are cast to float, so the compiler
    // would not notice if they were swapped.
    OrvelSDKEventsManager::Instance()->SendLevelCompleteLtvEvent(
        levelName, token, static_cast<float>(timeFinished), static_cast<float>(totalViewedRewardedAds),
        static_cast<float>(totalViewedInterstitialAds), totalRevenue);
    return true;
}

// Leaves token untouched when the level has no entry.
bool AdjustLtvCollector::TryGetAdjustLevelToken(const std::string& fakeLevel, std::string& token) const {
    auto it = adjustLevelCompleteTokenLookup.find(fakeLevel);
    if (it == adjustLevelCompleteTokenLookup.end()) return false;
    token = it->second;
    return true;
}

// Only forwards the amount to the attribution service. It does not add to totalRevenue, which is
// the work of AddRevenue, and it does nothing when the service is absent.
void AdjustLtvCollector::AdjustTrackRevenue(double revenue, const std::string& networkName,
                                            const std::string& adUnitIdentifier,
                                            const std::string& placement) {
    auto* attribution = runtime().Service<platform::Attribution>();
    if (!attribution) return;
    platform::AttributionAdRevenue adRevenue;
    adRevenue.source = "applovin_max_sdk";
    adRevenue.amount = revenue;
    adRevenue.currency = "USD";
    adRevenue.network = networkName;
    adRevenue.adUnit = adUnitIdentifier;
    adRevenue.placement = placement;
    attribution->TrackAdRevenue(adRevenue);
}

// Between calls the play time gathered by Update exists in memory only.
void AdjustLtvCollector::SaveTimeFinished() {
    PlayerPrefsPro::SetFloat(kTimeFinishedKey, static_cast<float>(timeFinished));
    PlayerPrefsPro::Save();
}

// --- helpers --------------------------------------------------------------------------------------

void AdjustLtvCollector::SendImpressionsEvent() {
    AdImpressionIntervalsManager* intervals = adImpressionIntervalsManager.Get();
    if (!intervals) return;
    Logger::LogInfo("Attempting sending Impressions Event");
    // The intervals run over both kinds of ad together: 3 interstitials and 4 rewarded ads are
    // reported as 7.
    intervals->UpdateIntervals(totalViewedInterstitialAds + totalViewedRewardedAds, totalRevenue);
}
