#pragma once

namespace Orvel::SDK {

/// The keys under which the SDK's tunable values are published in the remote configuration.
struct OrvelSDKRemoteConfigs {
    /// Level-end interstitials on or off.
    static constexpr const char* USE_LEVEL_INT = "use_level_int";
    /// Automatic interstitials on or off.
    static constexpr const char* USE_AUTO_INT = "use_auto_int";
    /// Seconds between automatic interstitials.
    static constexpr const char* INT_INTERVAL = "int_interval";
    /// First scene index with ads.
    static constexpr const char* FIRST_AD_SCENE = "first_ad_scene";
    /// First scene index with interstitials.
    static constexpr const char* FIRST_INT_SCENE = "first_int_scene";
    /// Connectivity watchdog on or off.
    static constexpr const char* INTERNET_CHECKER_ENABLED = "internet_checker";
    /// Seconds before the first interstitial; unrelated to the interstitial controller's local
    /// flag of the same name.
    static constexpr const char* PRE_INT_TIMER = "pre_int_timer";
};

}  // namespace Orvel::SDK
