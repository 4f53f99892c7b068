#pragma once

#include <cstdint>

/// Where one impressions interval last fired: the totals of impressions and revenue then.
struct AdImpressionsInterval {
    int32_t PreviousImpressions = 0;  ///< total impressions when the interval last fired
    double PreviousRevenue = 0;       ///< total revenue when the interval last fired

    bool operator==(const AdImpressionsInterval&) const = default;
};
