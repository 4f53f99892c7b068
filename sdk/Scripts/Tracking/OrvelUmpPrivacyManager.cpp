/*
 * Turns the consent service's answers into one yes-or-no event. Start requests the consent
 * information, OnConsentInfoUpdated then has the form shown if one is required, and
 * OnConsentFormDismissed asks the service for the final decision. An error at either step skips
 * the rest and raises false.
 */
#include "sdk/Scripts/Tracking/OrvelUmpPrivacyManager.h"

#include <string>

#include "engine/WeakCallback.h"

void OrvelUmpPrivacyManager::Start() {
    platform::ConsentService* client = Client();
    if (!client) {
        // Without a client the flow ends as a service error would, on a later frame like its answers.
        auto fail = engine::WeakCallback(this, &OrvelUmpPrivacyManager::OnConsentInfoUpdated);
        // Posting the error, not raising it inside Start, lets listeners that subscribe later in
        // the same frame still hear it.
        runtime().Post([fail] { fail(platform::ConsentError{0, "no consent service client"}); });
        return;
    }
    client->RequestConsentInfoUpdate(
        engine::WeakCallback(this, &OrvelUmpPrivacyManager::OnConsentInfoUpdated));
}

void OrvelUmpPrivacyManager::OnConsentInfoUpdated(const std::optional<platform::ConsentError>& error) {
    if (error) {
        runtime().log().Error("OrvelSDK Error updating consent information: " + error->message);
        OnUserInteracted.Raise(false);
        // Going on from here would load the form and raise a second decision.
        return;
    }
    // The client dismisses at once when no form is required, so this always ends the flow.
    Client()->LoadAndShowConsentFormIfRequired(
        engine::WeakCallback(this, &OrvelUmpPrivacyManager::OnConsentFormDismissed));
}

void OrvelUmpPrivacyManager::OnConsentFormDismissed(const std::optional<platform::ConsentError>& error) {
    if (error) {
        runtime().log().Error("OrvelSDK Error showing privacy options form with error: " + error->message);
        OnUserInteracted.Raise(false);
        return;
    }
    platform::ConsentService* client = Client();
    // A form dismissed without error is not yet a yes: if the service still refuses ads, listeners
    // get false.
    bool canRequestAds = client->CanRequestAds();
    OnUserInteracted.Raise(canRequestAds);
    runtime().log().Info(std::string("OrvelSDK User consent status: ") +
                         platform::ConsentStatusName(client->GetConsentStatus()) +
                         " | Can request ads: " + (canRequestAds ? "True" : "False"));
}

platform::ConsentService* OrvelUmpPrivacyManager::Client() const {
    return runtime().Service<platform::ConsentService>();
}
