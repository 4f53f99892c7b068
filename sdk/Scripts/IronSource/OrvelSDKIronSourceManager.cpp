/*
 * Connects the game and the consent flow to the ad mediation client. Awake claims the single
 * instance, installs the game's rewarded request handler and starts ad quality without waiting for
 * consent. Initialize later sets metadata and consent, registers the result listeners and only
 * then starts the client. A successful start is passed on to AdUnitManager, which creates the ads.
 * The client is fetched from the runtime on each use and may be absent, so its users here check it
 * for null.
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
#include "sdk/Logger.h"
#include "sdk/Scripts/IronSource/AdQualitySdkCallback.h"
#include "sdk/Scripts/IronSource/AdUnitManager.h"

using Orvel::SDK::Logger;

namespace {

// Used for log text only; the metadata value sent to the client is spelled in lower case
// separately.
const char* BoolText(bool value) { return value ? "True" : "False"; }

// A UUID as 32 lowercase hex digits, without hyphens.
std::string UuidHex(platform::CryptoRandom& random) {
    // A hyphenated UUID has 36 characters; dropping its 4 hyphens leaves 32.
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
    // A duplicate stops here, so it neither replaces the installed handler nor starts ad quality a
    // second time.
    if (!BecomeInstance()) return;
    // The game cannot see the SDK: it asks through this handler, which finds the facade anew on
    // every request, so a request made without one is dropped without a trace.
    Tamber::RewardedAds::Install([](const std::string& reason, std::function<void()> onRewarded) {
        OrvelSDKIronSourceManager* facade = Instance();
        // When the request is dropped here, onRewarded is never called, so the game must not wait
        // for it.
        if (!facade || !facade->RewardedManager) return;
        facade->RewardedManager->ShowRewardedAd(reason, std::move(onRewarded));
    });
    InitializeAdQuality();
}

void OrvelSDKIronSourceManager::OnDestroy() {
    // Uninstalling depends on the result of ReleaseInstance; done unconditionally, the destruction
    // of a duplicate would cut the game off from the facade still alive.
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

void OrvelSDKIronSourceManager::InitializeIronSource(bool consent) {
    platform::AdMediation* client = Client();
    if (!client) {
        Logger::LogError("No ad mediation client is installed; ironSource SDK not started");
        return;
    }
    // Network tracking, metadata and consent are all set before Init, so the client starts with
    // them already in place.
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
    // Registered before Init so that the result cannot arrive before anyone listens.
    client->AddInitListener(std::move(listener));
    // Without consent no user id is read, created or sent.
    std::optional<std::string> userId;
    if (consent) userId = GetUserID();
    // Without consent userId is still an empty optional here, which tells the client that there is
    // no id rather than passing an empty string.
    client->Init(appKey, userId);
    Logger::LogInfo("Initiating ironSource SDK with appKey: " + appKey);
}

void OrvelSDKIronSourceManager::SetConsent(bool consent) {
    if (platform::AdMediation* client = Client()) client->SetConsent(consent);
    Logger::LogInfo(consent ? "IronSource consent set to true" : "IronSource consent set to false");
}

std::string OrvelSDKIronSourceManager::GetUserID() {
    const std::u16string key = platform::Utf8ToUtf16(USER_ID_KEY);
    platform::KeyValueStorage* storage = runtime().Service<platform::KeyValueStorage>();
    // An id that is already stored is returned as it is, with no check of its length or format.
    if (storage && storage->HasKey(key)) return platform::Utf16ToUtf8(storage->GetString(key));
    // Declared at function scope because random may point to it until both UUIDs have been drawn.
    platform::SystemCryptoRandom system;
    platform::CryptoRandom* random = runtime().Service<platform::CryptoRandom>();
    if (!random) random = &system;
    // Two UUIDs of 32 digits each give the 64 digits of the id.
    std::string userId = UuidHex(*random) + UuidHex(*random);
    // Without storage the new id is still returned but not kept, so the next call creates a
    // different one.
    if (storage) {
        storage->SetString(key, platform::Utf8ToUtf16(userId));
        // Flushed at once so that the id does not depend on a later save; losing it would give the
        // same install a new id.
        storage->Flush();
    }
    return userId;
}

void OrvelSDKIronSourceManager::OnInitSuccess() {
    Logger::LogInfo("IronSource initialization successful");
    // Ad objects are created only from here, after the client reports success; without an
    // AdUnitManager the notification has no further effect.
    if (AdUnitManager* units = AdUnitManager::Instance()) units->InitializeAds();
}

void OrvelSDKIronSourceManager::OnInitFailed(const platform::AdError& error) {
    Logger::LogError("IronSource initialization failed: " + std::to_string(error.code) + " - " +
                     error.message);
}
