#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ConsentService.h"
#include "platform/scripted/ScriptedAnswers.h"

namespace platform {

/// Consent service for tests. The status starts as the last session's value; an update
/// answers with `statusAfterUpdate`, and a shown form is dismissed with `statusAfterForm`.
class ScriptedConsentService final : public ConsentService {
public:
    ConsentStatus status = ConsentStatus::Unknown;              ///< current (last session's) status
    ConsentStatus statusAfterUpdate = ConsentStatus::NotRequired;
    ConsentStatus statusAfterForm = ConsentStatus::Obtained;
    std::optional<ConsentError> updateError;                    ///< set: updates answer with it
    std::optional<ConsentError> formError;                      ///< set: a required form fails with it
    std::vector<std::string> calls;  ///< "RequestConsentInfoUpdate", "LoadAndShowConsentFormIfRequired",
                                     ///< "ShowForm" (when a form was shown), "GetConsentStatus", "CanRequestAds"
    ScriptedAnswers answers;

    void RequestConsentInfoUpdate(Callback onUpdated) override;
    void LoadAndShowConsentFormIfRequired(Callback onDismissed) override;
    ConsentStatus GetConsentStatus() override;
    bool CanRequestAds() override;

private:
    bool updated_ = false;
};

}  // namespace platform
