#pragma once

#include "sdk/Scripts/Ads/AdParameter.h"

namespace OrvelSDK::Ads {

/// A level bracket: from `startingLevel` on, and while the player has watched fewer than
/// `requiredRewarded` rewarded ads, its `adParameter` is in force.
struct AdBracket {
    int startingLevel = 0;      ///< first level at which the bracket applies
    int requiredRewarded = 0;   ///< applies only while watched rewarded ads < this (0: never)
    AdParameter adParameter;    ///< the parameters the bracket puts in force
};

}  // namespace OrvelSDK::Ads
