#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AdMediation.h"

namespace platform {

/// How the simulated ad network behaves (assets/services/ads/*.json). Every member is optional
/// in the file; the defaults are a healthy network that fills every request.
struct AdProfile {
    /// The client's start.
    struct Start {
        bool succeeds = true;
        double delaySeconds = 0.5;                ///< real seconds from Init to the answer
        int errorCode = AdErrorCode::NoInternet;  ///< reported when the start does not succeed
        int failFirst = 0;  ///< the first n starts of a run fail with errorCode; later ones follow `succeeds`
    };
    /// Loads of every format.
    struct Load {
        double latencySeconds = 1;  ///< real seconds from LoadAd to loaded or load failed
        double fillRate = 1;        ///< chance that a request is filled, 0..1
        int failEvery = 0;          ///< every n-th request fails with failCode; 0: never
        std::vector<int> failNext;  ///< codes the next requests fail with, in order, before the rest applies
        int failCode = AdErrorCode::NoFill;
        double expirySeconds = 0;  ///< a loaded ad expires after this many real seconds; 0: never
    };
    /// One ad format.
    struct Format {
        std::optional<double> revenue =
            0.01;                     ///< USD per impression; null in the file: the network has no value
        double displaySeconds = 5;    ///< how long a shown ad plays before it closes (not for banners)
        double clickProbability = 0;  ///< chance that a shown ad is clicked
    };
    /// The ad-quality SDK's start.
    struct AdQuality {
        bool succeeds = true;
        double delaySeconds = 0.2;
    };

    Start start;
    std::vector<std::string>
        validAppKeys;  ///< empty: any non-empty key of letters and digits ("anyAlphanumeric")
    Load load;
    Format interstitial{0.012, 5, 0};
    Format rewarded{0.025, 15, 0};
    Format banner{0.0008, 0, 0};
    std::vector<std::string> networks{"ironSource"};  ///< serving networks, one drawn per filled request
    std::string country = "US";
    std::string precision = "BID";
    bool rewardBeforeClose = true;     ///< "rewardedOrder": "rewardThenClose" or "closeThenReward"
    std::optional<int> capPerSession;  ///< shows per format and run before shows are capped
    AdQuality adQuality;

    const Format& For(AdFormat format) const;
    /// True when the profile accepts this app key.
    bool AcceptsAppKey(const std::string& appKey) const;

    /// Reads a profile; unknown keys and values of the wrong kind or range are errors. On failure
    /// returns nullopt and, if asked, says why.
    static std::optional<AdProfile> Read(std::string_view text, std::string* error = nullptr);
};

}  // namespace platform
