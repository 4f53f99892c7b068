#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/RuntimeApi.h"
#include "sdk/Scripts/Ads/AdImpressionsInterval.h"

/// Sends an impressions-interval event, with the revenue earned meanwhile, each time exactly
/// one interval's number of further ad impressions has been counted. The record of each
/// interval is kept in the device storage under "LastIntervalImpressionsPrev_<n>" and
/// "LastIntervalRevenuePrev_<n>".
class AdImpressionIntervalsManager : public engine::Component {
public:
    std::map<int, AdImpressionsInterval> intervalData;  ///< the record of each interval, from start
    std::map<int, std::string> adjustImpressionsIntervalTokenLookup;  ///< interval length to token

    void Awake() override;
    void Start() override;

    /// Checks every interval against the totals; saves the record of each one that fired.
    void UpdateIntervals(int32_t currentImpressions, double currentRevenue);
    /// Sends the event of `interval` when exactly `interval` impressions were counted since it
    /// last fired; true when it was sent.
    bool SendAdImpressionsIntervalEvent(int interval, int32_t currentImpressions, double currentRevenue);
    void LoadImpressionIntervalData();
    void SaveIntervalData(int interval, const AdImpressionsInterval& record);

    /// The storage key of an interval's impressions or revenue: "<prefix>_<n>".
    static std::string IntervalKey(const std::string& prefix, int interval);
    static constexpr const char* IMPRESSIONS_KEY_PREFIX = "LastIntervalImpressionsPrev";
    static constexpr const char* REVENUE_KEY_PREFIX = "LastIntervalRevenuePrev";
};
