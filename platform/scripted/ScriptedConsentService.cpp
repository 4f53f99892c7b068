/*
 * Plays the consent flow for tests: an info update sets the status, and a form is shown only if
 * that status is Required when its answer runs.
 */
#include "platform/scripted/ScriptedConsentService.h"

#include <utility>

namespace platform {

void ScriptedConsentService::RequestConsentInfoUpdate(Callback onUpdated) {
    calls.push_back("RequestConsentInfoUpdate");
    answers.Post([this, onUpdated = std::move(onUpdated)] {
        // Read when the answer runs, so a test may still change it after the request.
        std::optional<ConsentError> error = updateError;
        if (!error) {
            status = statusAfterUpdate;
            updated_ = true;
        }
        if (onUpdated) onUpdated(error);
    });
}

void ScriptedConsentService::LoadAndShowConsentFormIfRequired(Callback onDismissed) {
    calls.push_back("LoadAndShowConsentFormIfRequired");
    answers.Post([this, onDismissed = std::move(onDismissed)] {
        std::optional<ConsentError> error;
        if (status == ConsentStatus::Required) {
            calls.push_back("ShowForm");
            if (formError)
                error = formError;
            else
                status = statusAfterForm;
        }
        if (onDismissed) onDismissed(error);
    });
}

ConsentStatus ScriptedConsentService::GetConsentStatus() {
    calls.push_back("GetConsentStatus");
    return status;
}

bool ScriptedConsentService::CanRequestAds() {
    calls.push_back("CanRequestAds");
    // A status from the last session is not enough: one update must have succeeded first.
    return updated_ && (status == ConsentStatus::NotRequired || status == ConsentStatus::Obtained);
}

}  // namespace platform
