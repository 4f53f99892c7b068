/*
 * Starts analytics, ad mediation, the social SDK and attribution in turn once the consent answer
 * is in, and records which of them failed. The consent handler begins the sequence, which reads
 * the advertising id only with consent and goes on with or without one. Each step catches its own
 * exceptions and sets a flag on success, so running the later steps again skips what is done. As
 * mediation answers late, FinishOrRetry holds the ending back until OnIronSourceInitOutcome;
 * OnInitialized then fills failedSteps and raises OnFinished. The retry routine is entered only
 * when that ending throws.
 */
#include "sdk/Scripts/Tracking/OrvelTrackingManager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/WeakCallback.h"
#include "sdk/Logger.h"
#include "sdk/Scripts/Utils/Utils.h"

using Orvel::SDK::Logger;

void OrvelTrackingManager::Start() {
    Logger::LogInfo("Listening for Android consent");
    // The consent answer is what sets the sequence off, so without a privacy manager nothing here
    // starts it.
    if (umpPrivacyManager) {
        Logger::LogInfo("Initializing Tracking for Android");
        umpPrivacyManager->OnUserInteracted.Add(
            engine::WeakCallback(this, &OrvelTrackingManager::HandleUserInteractedWithPrivacy));
    } else {
        Logger::LogError("UMP Privacy Manager is not assigned.");
    }
    if (!ironSourceManager) {
        Logger::LogWarning("IronSource SDK not set. Attempting to find it in the scene.");
        ironSourceManager = runtime().FindObjectOfType<OrvelSDKIronSourceManager>();
        if (!ironSourceManager) Logger::LogError("IronSource SDK not found in the scene.");
    }
}

void OrvelTrackingManager::HandleUserInteractedWithPrivacy(bool privacyAccepted) {
    // Stored before the guard in InitializeTracking, so an answer that comes while the advertising
    // id is being read still counts for the steps after it.
    isPrivacyAccepted = privacyAccepted;
    Logger::LogInfo(std::string("Privacy Accepted: ") + (privacyAccepted ? "True" : "False"));
    InitializeTracking();
}

void OrvelTrackingManager::InitializeTracking() {
    if (isInitialized || readingAdvertisingId_) return;
    Logger::LogInfo("Initializing Tracking...");
    // Analytics starts whatever the consent flag says, and before the advertising id is asked for.
    InitializeGameAnalytics();
    // The device's id is asked for only with consent; its answer comes on a later frame.
    if (!isPrivacyAccepted) return OnAdvertisingId(std::nullopt);
    // Set before the call: without an advertising id service Utils answers at once, and
    // OnAdvertisingId would clear the flag before it was set, leaving it true for good.
    readingAdvertisingId_ = true;
    Utils::GetAdvertisingID(engine::WeakCallback(this, &OrvelTrackingManager::OnAdvertisingId));
}

// Takes the id only to log it; a missing id is a warning, and the SDK steps follow in either case.
void OrvelTrackingManager::OnAdvertisingId(const std::optional<std::string>& id) {
    readingAdvertisingId_ = false;
    if (!isPrivacyAccepted || !id || id->empty())
        Logger::LogWarning("Consent not accepted or Advertising ID unavailable.", "InitializeTracking");
    else
        Logger::LogInfo("Advertising ID: " + *id, "InitializeTracking");
    InitializeTrackingSDKs();
}

void OrvelTrackingManager::InitializeGameAnalytics() {
    try {
        // An unassigned initializer does not count as a failure; only an exception sets
        // gameAnalyticsFailed_.
        if (gameAnalyticsSDKInitializer) gameAnalyticsSDKInitializer->Initialize();
        Logger::LogInfo("Game Analytics initialized.");
    } catch (const std::exception& e) {
        gameAnalyticsFailed_ = true;
        Logger::LogError(std::string("Game Analytics initialization failed: ") + e.what());
    }
}

void OrvelTrackingManager::InitializeTrackingSDKs() {
    Logger::LogInfo("Initializing Tracking SDKs...");
    // A failed step does not stop the sequence, but no success is logged for it; the ad
    // mediation step's success is logged when its start answers. The retry routine only runs
    // for a failure that escapes the steps.
    InitializeIronSource();
    if (InitializeFacebookSDK()) runtime().log().Info("Facebook SDK initialized successfully.");
    if (InitializeAdjust()) runtime().log().Info("Adjust SDK initialized successfully.");
    FinishOrRetry("InitializeTrackingSDKs");
}

// True means that the start was asked for, not that it succeeded. When Initialize throws, as it
// does without a client, mediationStart_ keeps its value and FinishOrRetry has no answer to wait
// for.
bool OrvelTrackingManager::InitializeIronSource() {
    if (ironSourceInitialized) {
        Logger::LogInfo("IronSource SDK already initialized.");
        return true;
    }
    if (!ironSourceManager) {
        Logger::LogError("IronSource SDK not found. Initialization skipped.");
        return false;
    }
    try {
        Logger::LogInfo("Initializing IronSource SDK...");
        ironSourceManager->Initialize(isPrivacyAccepted);
        // Its answer comes on a later frame: success is logged then, and the facade itself
        // retries a start that fails.
        ironSourceInitialized = true;
        // Reached only when Initialize has not thrown, so a failed request leaves no listener
        // behind and a repeated step cannot subscribe twice.
        mediationStart_ = MediationStart::Waiting;
        ironSourceManager->OnInitOutcome.Add(
            engine::WeakCallback(this, &OrvelTrackingManager::OnIronSourceInitOutcome));
        return true;
    } catch (const std::exception& e) {
        Logger::LogError(std::string("IronSource SDK initialization failed: ") + e.what());
        return false;
    }
}

bool OrvelTrackingManager::InitializeFacebookSDK() {
    if (facebookInitialized) return true;
    try {
        Logger::LogInfo("Initializing Facebook SDK...");
        // As with analytics, an unassigned initializer lets the step pass as done; a missing
        // client throws and leaves it open for a retry.
        if (facebookSDKInitializer) facebookSDKInitializer->Initialize(isPrivacyAccepted);
        facebookInitialized = true;
        Logger::LogInfo("Facebook SDK initialized successfully.");
        return true;
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Facebook SDK initialization failed: ") + e.what());
        return false;
    }
}

bool OrvelTrackingManager::InitializeAdjust() {
    if (adjustInitialized) return true;
    try {
        Logger::LogInfo("Initializing Adjust SDK...");
        // A missing app token is a configuration error: the initializer has logged it, and the
        // step has not succeeded.
        if (adjustInitializer && !adjustInitializer->Initialize()) {
            Logger::LogError("Adjust SDK initialization failed: the app token is not set");
            return false;
        }
        adjustInitialized = true;
        Logger::LogInfo("Adjust SDK initialized successfully.");
        return true;
    } catch (const std::exception& e) {
        Logger::LogError(std::string("Adjust SDK initialization failed: ") + e.what());
        return false;
    }
}

// The flag and failedSteps are set before OnFinished is raised, so its listeners can read the
// result. A listener that throws sends FinishOrRetry into a retry that leads back here, so
// OnFinished may be raised more than once.
void OrvelTrackingManager::OnInitialized() {
    isInitialized = true;
    failedSteps = FailedSteps();
    if (failedSteps.empty()) {
        Logger::LogInfo("SDKs initialized successfully.");
    } else {
        std::string steps;
        // The separator is left out while the text is empty: IronSource and Adjust give
        // "IronSource, Adjust".
        for (const std::string& step : failedSteps) steps += (steps.empty() ? "" : ", ") + step;
        Logger::LogError("SDK initialization ended with failed steps: " + steps);
    }
    // The game plays on either way.
    OnFinished.Raise();
}

std::vector<std::string> OrvelTrackingManager::FailedSteps() const {
    std::vector<std::string> failed;
    if (gameAnalyticsFailed_) failed.emplace_back("GameAnalytics");
    // Not asked, still waiting and failed all count as not started. The name must match the one
    // OnIronSourceInitOutcome erases.
    if (mediationStart_ != MediationStart::Started) failed.emplace_back("IronSource");
    if (!facebookInitialized) failed.emplace_back("Facebook");
    if (!adjustInitialized) failed.emplace_back("Adjust");
    return failed;
}

void OrvelTrackingManager::OnIronSourceInitOutcome(bool started) {
    // The facade reports each of its attempts. After a first false the sequence ends with
    // "IronSource" listed; a later true takes it off the list without raising OnFinished again,
    // and anything after that is ignored.
    if (mediationStart_ == MediationStart::Started) return;
    if (started) {
        mediationStart_ = MediationStart::Started;
        Logger::LogInfo("IronSource SDK initialized successfully.", "InitializeIronSource");
        Logger::LogInfo("Tracking SDKs initialized successfully.", "InitializeTrackingSDKs");
        failedSteps.erase(std::remove(failedSteps.begin(), failedSteps.end(), "IronSource"), failedSteps.end());
    } else {
        mediationStart_ = MediationStart::Failed;
    }
    if (!finishWhenAnswered_) return;
    // Cleared first, so that only the answer the ending waited for finishes the sequence, not
    // those of later attempts.
    finishWhenAnswered_ = false;
    FinishOrRetry("InitializeTrackingSDKs");
}

engine::Routine OrvelTrackingManager::RetryInitialization() {
    // Stops the chain when the ending still throws after the tenth retry.
    if (retryCount >= maxRetries) {
        Logger::LogError("Maximum retry attempts reached. Initialization failed.", "RetryInitialization");
        co_return;
    }
    retryCount++;
    // The count has just been raised, so the waits run 2, 4, 8 and so on up to 2^10 = 1024
    // seconds.
    co_await engine::WaitForSeconds(std::pow(2.0, retryCount));
    Logger::LogInfo("Retrying SDK initialization... Attempt " + std::to_string(retryCount) + "/" +
                        std::to_string(maxRetries),
                    "RetryInitialization");
    bool allStarted = CheckAndInitializeSDKs();
    if (allStarted || retryCount > maxRetries - 1) {
        // The game plays on, but the sequence ends with the failure said as one.
        if (!allStarted)
            Logger::LogError("Maximum retry attempts reached. Initialization failed.", "RetryInitialization");
        FinishOrRetry("RetryInitialization");
    } else {
        // Goes on as a new routine; retryCount carries the number of attempts over.
        StartRoutine(RetryInitialization());
    }
}

// The caller's name serves only as the log label. While mediation is Waiting this just notes that
// the ending is due, and OnIronSourceInitOutcome calls it again.
void OrvelTrackingManager::FinishOrRetry(const char* caller) {
    if (mediationStart_ == MediationStart::Waiting) {
        finishWhenAnswered_ = true;
        return;
    }
    try {
        OnInitialized();
    } catch (const std::exception& e) {
        Logger::LogError(std::string("SDK initialization failed: ") + e.what(), caller);
        StartRoutine(RetryInitialization());
    }
}

// Each result is stored before they are combined, as a chained && would skip the steps after a
// failed one. Analytics is not among them and is not tried again.
bool OrvelTrackingManager::CheckAndInitializeSDKs() {
    bool ironSource = InitializeIronSource();
    bool facebook = InitializeFacebookSDK();
    bool adjust = InitializeAdjust();
    return ironSource && facebook && adjust;
}
