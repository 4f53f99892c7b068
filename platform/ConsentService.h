#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

/// Consent status of the user. Only the names matter: the numbers differ by platform.
enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

/// The status's name as log lines print it ("Unknown", "NotRequired", ...).
inline const char* ConsentStatusName(ConsentStatus status) {
    switch (status) {
        case ConsentStatus::NotRequired: return "NotRequired";
        case ConsentStatus::Required: return "Required";
        case ConsentStatus::Obtained: return "Obtained";
        case ConsentStatus::Unknown: break;
    }
    return "Unknown";
}

/// An error answer of the consent service.
struct ConsentError {
    int code = 0;
    std::string message;
};

/// The consent service client. Its answers arrive on a later frame, never inside the call.
class ConsentService {
public:
    /// Told the outcome: no error, or the error the service answered with.
    using Callback = std::function<void(const std::optional<ConsentError>& error)>;

    virtual ~ConsentService() = default;

    /// Asks for fresh consent information (default request parameters). Until it completes
    /// the status keeps the last session's value.
    virtual void RequestConsentInfoUpdate(Callback onUpdated) = 0;
    /// Shows the consent form when the status is Required and calls back when it is dismissed;
    /// when no form is required it calls back without showing one.
    virtual void LoadAndShowConsentFormIfRequired(Callback onDismissed) = 0;
    /// The current consent status.
    virtual ConsentStatus GetConsentStatus() = 0;
    /// False before the update has completed; afterwards true when the status is NotRequired
    /// or Obtained.
    virtual bool CanRequestAds() = 0;
};

}  // namespace platform
