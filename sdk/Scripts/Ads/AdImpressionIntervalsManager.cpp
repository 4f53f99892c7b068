/*
 * Measures ad impressions and revenue against the totals at which each interval last fired, and
 * sends an event when the gap equals the interval's length. Awake fills the interval-to-token map,
 * Start uses that map to load one record per interval from device storage, and each update
 * compares the new totals with those records. A record that fires is first advanced in memory and
 * then saved, so the next gap counts from that point, also after a restart when storage is
 * available. Updates that come before Start find no records and send nothing.
 */
#include "sdk/Scripts/Ads/AdImpressionIntervalsManager.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "engine/Json.h"
#include "platform/KeyValueStorage.h"
#include "platform/Utf16.h"
#include "sdk/Logger.h"
#include "sdk/Scripts/Adjust/OrvelAdjustEventTokens.h"
#include "sdk/Scripts/Adjust/OrvelSDKEventsManager.h"

using Orvel::SDK::Logger;

namespace {

// Requires a current runtime. The storage service itself may be null, and the callers then treat
// every key as absent or skip the save.
platform::KeyValueStorage* Storage() {
    return engine::Runtime::Current()->Service<platform::KeyValueStorage>();
}

std::string ReadText(const std::string& key, const std::string& absent) {
    platform::KeyValueStorage* storage = Storage();
    if (!storage) return absent;
    return platform::Utf16ToUtf8(
        storage->GetString(platform::Utf8ToUtf16(key), platform::Utf8ToUtf16(absent)));
}

bool HasKey(const std::string& key) {
    platform::KeyValueStorage* storage = Storage();
    return storage && storage->HasKey(platform::Utf8ToUtf16(key));
}

// A stored text that is no number reads as absent: the interval then starts afresh.
int32_t ParseImpressions(const std::string& text) {
    // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be consumed: "12" gives 12, while "12x" gives 0. The explicit 32-bit
    // limits are needed because the parsed type is wider than the result.
    if (text.empty() || *end != '\0' || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<int32_t>(value);
}

// Follows the same whole-text rule as the impressions: "1.5" gives 1.5, "1.5x" gives 0.
double ParseRevenue(const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    return text.empty() || *end != '\0' ? 0 : value;
}

std::string Describe(int interval, int32_t previous, int32_t current, int32_t difference) {
    return std::to_string(interval) + ", Previous Impressions: " + std::to_string(previous) +
           ", Current Impressions: " + std::to_string(current) +
           ", Impressions Difference: " + std::to_string(difference);
}

}  // namespace

void AdImpressionIntervalsManager::Awake() {
    // Must be filled before Start, because loading walks this map and creates records only for the
    // intervals found in it.
    adjustImpressionsIntervalTokenLookup = {{10, OrvelAdjustEventTokens::AD_IMPRESSIONS_INTERVAL_10()}};
    // The collector holds this manager across scene switches.
    runtime().DontDestroyOnLoad(gameObject());
}

void AdImpressionIntervalsManager::Start() { LoadImpressionIntervalData(); }

// The record is saved after the send has advanced it, so storage receives the new totals. A true
// result also means the record exists, so the lookup by index does not create an empty one.
void AdImpressionIntervalsManager::UpdateIntervals(int32_t currentImpressions, double currentRevenue) {
    for (const auto& [interval, token] : adjustImpressionsIntervalTokenLookup)
        if (SendAdImpressionsIntervalEvent(interval, currentImpressions, currentRevenue))
            SaveIntervalData(interval, intervalData[interval]);
}

bool AdImpressionIntervalsManager::SendAdImpressionsIntervalEvent(int interval, int32_t currentImpressions,
                                                                  double currentRevenue) {
    auto record = intervalData.find(interval);
    if (record == intervalData.end()) {
        Logger::LogWarning("No data found for interval " + std::to_string(interval));
        return false;
    }
    auto token = adjustImpressionsIntervalTokenLookup.find(interval);
    if (token == adjustImpressionsIntervalTokenLookup.end()) {
        Logger::LogWarning("No token found for interval " + std::to_string(interval));
        return false;
    }
    // A reference into the map, so the assignment after the send updates the stored record itself.
    AdImpressionsInterval& previous = record->second;
    // For interval 10 last fired at 20 impressions, a total of 29 gives 9 and sends nothing, while
    // 30 gives 10 and sends.
    int32_t difference = currentImpressions - previous.PreviousImpressions;
    // Equality, not "at least": a record that lags further behind never fires again.
    if (difference != interval) {
        Logger::LogInfo("No need to send Ad Impressions Interval Event: " +
                        Describe(interval, previous.PreviousImpressions, currentImpressions, difference));
        return false;
    }
    // Only the revenue earned since the last firing is sent: a total of 1.75 against a recorded
    // 1.25 reports 0.50.
    OrvelSDKEventsManager::Instance()->SendAdImpressionsIntervalEvent(
        token->second, interval, currentRevenue - previous.PreviousRevenue);
    Logger::LogInfo("Sending Ad Impressions Interval Event: " +
                    Describe(interval, previous.PreviousImpressions, currentImpressions, difference));
    // Comes last because both the revenue difference and the log line still need the old totals.
    previous = {currentImpressions, currentRevenue};
    return true;
}

// Gives every interval in the token map a record, even when nothing is stored. Such a record
// starts at zero, so interval 10 first fires at a total of exactly 10. The two keys are read
// independently, and a missing one leaves its own value at zero.
void AdImpressionIntervalsManager::LoadImpressionIntervalData() {
    Logger::LogInfo("Loading Interval Data");
    for (const auto& [interval, token] : adjustImpressionsIntervalTokenLookup) {
        const std::string n = std::to_string(interval);
        Logger::LogInfo("Loading Interval " + n);
        AdImpressionsInterval record;
        std::string impressionsKey = IntervalKey(IMPRESSIONS_KEY_PREFIX, interval);
        if (HasKey(impressionsKey)) {
            record.PreviousImpressions = ParseImpressions(ReadText(impressionsKey, "0"));
            Logger::LogInfo("Loading impressions (" + std::to_string(record.PreviousImpressions) +
                            ") for interval " + n);
        }
        std::string revenueKey = IntervalKey(REVENUE_KEY_PREFIX, interval);
        if (HasKey(revenueKey)) {
            record.PreviousRevenue = ParseRevenue(ReadText(revenueKey, "0.0"));
            Logger::LogInfo("Loading revenue (" + engine::json::FormatDouble(record.PreviousRevenue) +
                            ") for interval " + n);
        }
        intervalData[interval] = record;
        Logger::LogInfo("Loaded Interval " + n);
    }
    Logger::LogInfo("Loaded Interval Data");
}

void AdImpressionIntervalsManager::SaveIntervalData(int interval, const AdImpressionsInterval& record) {
    platform::KeyValueStorage* storage = Storage();
    // Without storage the advanced record lives in memory only and is lost when the process ends.
    if (!storage) return;
    storage->SetString(platform::Utf8ToUtf16(IntervalKey(IMPRESSIONS_KEY_PREFIX, interval)),
                       platform::Utf8ToUtf16(std::to_string(record.PreviousImpressions)));
    storage->SetString(platform::Utf8ToUtf16(IntervalKey(REVENUE_KEY_PREFIX, interval)),
                       platform::Utf8ToUtf16(engine::json::FormatDouble(record.PreviousRevenue)));
    // Flushed after both writes, so that the request covers impressions and revenue alike.
    storage->Flush();
}

// Interval 10 yields "LastIntervalImpressionsPrev_10". Loading and saving both build their keys
// here, so a changed format would leave existing records unread.
std::string AdImpressionIntervalsManager::IntervalKey(const std::string& prefix, int interval) {
    return prefix + "_" + std::to_string(interval);
}
