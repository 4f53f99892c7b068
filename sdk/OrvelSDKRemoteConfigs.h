#pragma once

namespace Orvel::SDK {

/// The keys under which the SDK's tunable values are published in the remote configuration.
struct OrvelSDKRemoteConfigs {
    static constexpr const char* USE_LEVEL_INT = "use_level_int";               ///< level-end interstitials on or off
    static constexpr const char* USE_AUTO_INT = "use_auto_int";                 ///< automatic interstitials on or off
    static constexpr const char* INT_INTERVAL = "int_interval";                 ///< seconds between automatic interstitials
    static constexpr const char* FIRST_AD_SCENE = "first_ad_scene";             ///< first scene index with ads
    static constexpr const char* FIRST_INT_SCENE = "first_int_scene";           ///< first scene index with interstitials
    static constexpr const char* INTERNET_CHECKER_ENABLED = "internet_checker"; ///< connectivity watchdog on or off
    /// Seconds before the first interstitial; unrelated to the interstitial controller's local
    /// flag of the same name.
    static constexpr const char* PRE_INT_TIMER = "pre_int_timer";
};

}  // namespace Orvel::SDK
