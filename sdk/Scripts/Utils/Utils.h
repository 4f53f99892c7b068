#pragma once

#include <functional>
#include <optional>
#include <string>

/// Device helpers of the SDK.
class Utils {
public:
    /// Told the advertising id, or no id when it is unavailable.
    using AdvertisingIdCallback = std::function<void(const std::optional<std::string>& id)>;

    /// Reads the device's advertising id. The answer arrives on a later frame; without an
    /// advertising id service it arrives at once with no id.
    static void GetAdvertisingID(AdvertisingIdCallback callback);
    /// The advertising id read of the device; a failure is logged and answers no id.
    static void GetAndroidAdID(AdvertisingIdCallback callback);
};
