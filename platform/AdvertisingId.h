#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// The answer to an advertising id read: the id, or no id with the failure's message.
struct AdvertisingIdResult {
    std::optional<std::string> id;  ///< absent when unavailable or on failure
    std::string error;              ///< the failure's message; empty when the read worked
};

/// The device's advertising identity: its advertising id and the installed applications.
class AdvertisingId {
public:
    using ReadCallback = std::function<void(const AdvertisingIdResult&)>;

    virtual ~AdvertisingId() = default;

    /// Reads the advertising id. The answer arrives on a later frame, never inside this call.
    virtual void Read(ReadCallback callback) = 0;
    /// Package names of the installed applications, in the device's order (may be empty).
    virtual std::vector<std::string> InstalledPackages() = 0;
};

}  // namespace platform
