#pragma once

#include <optional>

#include "engine/RuntimeApi.h"
#include "platform/ConsentService.h"
#include "sdk/Scripts/Ads/AdParameter.h"

/// Runs the consent service's flow when its object starts and reports the one decision the
/// SDK needs: whether ads may be requested. A service error counts as "no".
class OrvelUmpPrivacyManager : public engine::Component {
public:
    /// Raised once per flow with true when the consent service says ads may be requested.
    OrvelSDK::Ads::Event<bool> OnUserInteracted;

    void Start() override;

private:
    void OnConsentInfoUpdated(const std::optional<platform::ConsentError>& error);
    void OnConsentFormDismissed(const std::optional<platform::ConsentError>& error);

    platform::ConsentService* Client() const;
};
