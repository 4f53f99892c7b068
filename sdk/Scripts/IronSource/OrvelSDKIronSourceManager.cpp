/*
 * Configures and starts the ad mediation client on request, tries a failed start again, and passes
 * the app's pause state and the game's rewarded-ad requests on. Awake claims the single instance;
 * Initialize later sets the client up, subscribes both outcome callbacks and only then asks for
 * the start. A success sets isStarted and has the ad units created, while a failure leaves one
 * retry waiting, either for a connection or for a delay. Both ways lead to RetryStart, which
 * relies on the appKey and consent_ that InitializeIronSource stored.
 */
#include "sdk/Scripts/IronSource/OrvelSDKIronSourceManager.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/WeakCallback.h"
#include "game/interface/RewardedAds.h"
#include "platform/CryptoRandom.h"
#include "platform/KeyValueStorage.h"
#include "platform/Utf16.h"
#include "sdk/InternetManager.h"
#include "sdk/Logger.h"
#include "sdk/Scripts/IronSource/AdQualitySdkCallback.h"
#include "sdk/Scripts/IronSource/AdUnitManager.h"

using Orvel::SDK::InternetManager;
using Orvel::SDK::Logger;

namespace {

// Exponent cap of the start retry's back-off: 2^6 = 64 seconds.
constexpr int kMaxRetryExponent = 6;

const char* BoolText(bool value) { return value ? "True" : "False"; }

// A UUID as 32 lowercase hex digits, without hyphens.
std::string UuidHex(platform::CryptoRandom& random) {
    std::string guid = platform::NewGuid(random);
    guid.erase(std::remove(guid.begin(), guid.end(), '-'), guid.end());
    return guid;
}

}  // namespace

platform::AdMediation* OrvelSDKIronSourceManager::Client() const {
    return runtime().Service<platform::AdMediation>();
}

// --- life ------------------------------------------------------------------------------------

void OrvelSDKIronSourceManager::Awake() {
    // A duplicate leaves before it touches the rewarded handler, so the one installed by the
    // surviving facade stays in place.
    if (!BecomeInstance()) return;
    // The game cannot see the SDK: it asks through this handler, which finds the facade anew on
    // every request, so a request made without one is dropped without a trace.
    Tamber::RewardedAds::Install([](const std::string& reason, std::function<void()> onRewarded) {
        OrvelSDKIronSourceManager* facade = Instance();
        if (!facade || !facade->RewardedManager) return;
        facade->RewardedManager->ShowRewardedAd(reason, std::move(onRewarded));
    });
    InitializeAdQuality();
}

// Also runs for a duplicate that lost in Awake. ReleaseInstance answers false for it, so only the
// holder of Instance takes the rewarded handler away.
void OrvelSDKIronSourceManager::OnDestroy() {
    if (connectionListener_)
        if (InternetManager* watchdog = InternetManager::Instance())
            watchdog->OnConnectionStatusChanged.Remove(connectionListener_);
    connectionListener_ = 0;
    if (ReleaseInstance()) Tamber::RewardedAds::Uninstall();
}

void OrvelSDKIronSourceManager::OnApplicationPause(bool paused) {
    if (platform::AdMediation* client = Client()) client->SetPauseGame(paused);
}

void OrvelSDKIronSourceManager::InitializeAdQuality() {
    // Without a client (a scene without ad services) there is nothing to start.
    if (platform::AdMediation* client = Client())
        client->StartAdQuality(androidAppKey, AdQualitySdkCallback().AsStartCallback());
}

// --- start-up ------------------------------------------------------------------------------------

void OrvelSDKIronSourceManager::Initialize(bool consent) {
    Logger::LogInfo("Initializing IronSource SDK...");
    InitializeIronSource(consent);
}

// The order counts: network tracking, the child-directed flag and consent reach the client before
// Init, and the listeners are subscribed before it, so no answer can come ahead of them.
void OrvelSDKIronSourceManager::InitializeIronSource(bool consent) {
    platform::AdMediation* client = Client();
    // Thrown, not only logged: the start-up chain must not count a start that never went out.
    if (!client) throw platform::AdMediationError("no ad mediation client is installed");
    // Kept because RetryStart takes no argument and decides by this whether a user id is sent
    // again.
    consent_ = consent;
    client->SetTrackNetworkState(true);
    Logger::LogInfo(std::string("Tracking network state: ") + BoolText(true));
    client->SetMetaData("is_child_directed", isDirectedForChildren ? "true" : "false");
    Logger::LogInfo(std::string("Directed for children: ") + BoolText(isDirectedForChildren));
    SetConsent(consent);
    appKey = androidAppKey;
    Logger::LogInfo("Android app key: " + appKey);
    platform::MediationInitListener listener;
    listener.OnInitFailed = engine::WeakCallback(this, &OrvelSDKIronSourceManager::OnInitFailed);
    listener.OnInitSuccess = engine::WeakCallback(this, &OrvelSDKIronSourceManager::OnInitSuccess);
    client->AddInitListener(std::move(listener));
    // Without consent no user id is read, created or sent.
    std::optional<std::string> userId;
    if (consent) userId = GetUserID();
    client->Init(appKey, userId);
    Logger::LogInfo("Initiating ironSource SDK with appKey: " + appKey);
}

// Only passes the flag on; consent_, which the retries read, is set in InitializeIronSource.
void OrvelSDKIronSourceManager::SetConsent(bool consent) {
    if (platform::AdMediation* client = Client()) client->SetConsent(consent);
    Logger::LogInfo(consent ? "IronSource consent set to true" : "IronSource consent set to false");
}

// A stored id is returned as it is found, with no check of its form. Without a storage service
// nothing is kept, so each call makes a new id.
std::string OrvelSDKIronSourceManager::GetUserID() {
    const std::u16string key = platform::Utf8ToUtf16(USER_ID_KEY);
    platform::KeyValueStorage* storage = runtime().Service<platform::KeyValueStorage>();
    if (storage && storage->HasKey(key)) return platform::Utf16ToUtf8(storage->GetString(key));
    platform::SystemCryptoRandom system;
    platform::CryptoRandom* random = runtime().Service<platform::CryptoRandom>();
    // An installed random service takes precedence; the system source serves only when there is
    // none.
    if (!random) random = &system;
    // Two UUIDs of 32 digits each give the 64 digits of a user id.
    std::string userId = UuidHex(*random) + UuidHex(*random);
    if (storage) {
        storage->SetString(key, platform::Utf8ToUtf16(userId));
        // Flushed at once, so that keeping the new id does not wait for some later save.
        storage->Flush();
    }
    return userId;
}

void OrvelSDKIronSourceManager::OnInitSuccess() {
    Logger::LogInfo("IronSource initialization successful");
    isStarted = true;
    startFailures_ = 0;
    // The ad units are asked for before OnInitOutcome is raised, so its listeners run after
    // InitializeAds.
    if (AdUnitManager* units = AdUnitManager::Instance()) units->InitializeAds();
    OnInitOutcome.Raise(true);
}

void OrvelSDKIronSourceManager::OnInitFailed(const platform::AdError& error) {
    Logger::LogError("IronSource initialization failed: " + std::to_string(error.code) + " - " +
                     error.message);
    // Raised for every failed attempt, retries included, so a listener has to cope with several
    // false answers before a true one.
    OnInitOutcome.Raise(false);
    ScheduleStartRetry();
}

// --- retrying a failed start ------------------------------------------------------------------

void OrvelSDKIronSourceManager::ScheduleStartRetry() {
    if (isStarted || connectionListener_ || retryRoutine_) return;  // one retry waits at a time
    InternetManager* watchdog = InternetManager::Instance();
    // Without a watchdog the device counts as online and the timed retry is used. Waiting for a
    // connection does not add to startFailures_, so time offline never lengthens the back-off.
    if (watchdog && !watchdog->GetIsConnected()) {
        Logger::LogInfo("Waiting for internet connection to initialize IronSource SDK...");
        connectionListener_ = watchdog->OnConnectionStatusChanged.Add(
            engine::WeakCallback(this, &OrvelSDKIronSourceManager::RetryStartWhenConnected));
        return;
    }
    // Online, the service itself refused: back off as its vendor advises, never in a tight loop.
    startFailures_++;
    // The count is raised first, so the first failure waits 2^1 = 2 seconds, the second 4, and the
    // sixth and later ones 64.
    double delay = static_cast<double>(1 << std::min(startFailures_, kMaxRetryExponent));
    Logger::LogInfo("Retrying IronSource initialization in " + std::to_string(static_cast<int>(delay)) +
                    " seconds");
    retryRoutine_ = StartRoutine(RetryStartAfter(delay));
}

// Called on connection changes; a report of "not connected" leaves the listener in place, and the
// first "connected" removes it.
void OrvelSDKIronSourceManager::RetryStartWhenConnected(bool isConnected) {
    if (!isConnected) return;
    if (InternetManager* watchdog = InternetManager::Instance())
        watchdog->OnConnectionStatusChanged.Remove(connectionListener_);
    // Zeroed before the new attempt: a handle left here would make ScheduleStartRetry return early
    // if that attempt fails too.
    connectionListener_ = 0;
    Logger::LogInfo("Internet connection established. Retrying IronSource initialization...");
    RetryStart();
}

engine::Routine OrvelSDKIronSourceManager::RetryStartAfter(double seconds) {
    co_await engine::WaitForSecondsRealtime(seconds);
    // The same rule as for the listener handle: the id is cleared first, so that another failure
    // can schedule the next, longer wait.
    retryRoutine_ = {};
    Logger::LogInfo("Retrying IronSource initialization...", "RetryStart");
    RetryStart();
}

// Repeats Init alone, as tracking, metadata and consent were given to the client by the first
// start. Adding the listeners again would have each outcome handled twice.
void OrvelSDKIronSourceManager::RetryStart() {
    platform::AdMediation* client = Client();
    if (!client) return;
    // The start listeners are still subscribed: only the start itself is asked again.
    std::optional<std::string> userId;
    if (consent_) userId = GetUserID();
    client->Init(appKey, userId);
}
