/*
 * Initializes the social SDK asynchronously: Initialize hands over two weak callbacks, and
 * InitCallback reports the first activation once the SDK is ready. A later Initialize call finds
 * it ready and only reports another activation.
 */
#include "sdk/Scripts/Tracking/OrvelSDKFacebookSDKInitializer.h"

#include <stdexcept>

#include "engine/WeakCallback.h"
#include "platform/SocialSdk.h"

void OrvelSDKFacebookSDKInitializer::Initialize(bool hasConsent) {
    platform::SocialSdk& client = Client();
    if (client.IsInitialized()) {
        client.ActivateApp();
        return;
    }
    client.Init(engine::WeakCallback(this, &OrvelSDKFacebookSDKInitializer::InitCallback, hasConsent),
                engine::WeakCallback(this, &OrvelSDKFacebookSDKInitializer::OnHideUnity));
}

void OrvelSDKFacebookSDKInitializer::InitCallback(bool /*hasConsent*/) {
    platform::SocialSdk& client = Client();
    // Completion does not imply success, so the state is checked again before the activation is
    // reported.
    if (!client.IsInitialized()) {
        runtime().log().Error("Failed to Initialize the Facebook SDK");
        return;
    }
    client.ActivateApp();
    runtime().log().Info("Initialized the Facebook SDK");
}

void OrvelSDKFacebookSDKInitializer::OnHideUnity(bool isGameShown) {
    // Zero stops scaled game time while the SDK's screen is up; one restores normal speed.
    runtime().time.timeScale = isGameShown ? 1.0f : 0.0f;
}

platform::SocialSdk& OrvelSDKFacebookSDKInitializer::Client() const {
    platform::SocialSdk* client = runtime().Service<platform::SocialSdk>();
    if (!client) throw std::runtime_error("no social SDK client is installed");
    return *client;
}
