/*
 * Connects the running game to a web page: input goes in as queued events, and one call per frame
 * steps the game and writes a view the page reads back. The constructor fills in the log and
 * service callbacks first and then builds the game, which uses them. Log lines, vibration
 * requests, ad, consent and analytics state gather in shared members between frames and leave
 * together in the next view. Once stored progress has been replaced, one flag stops stepping,
 * pausing and quitting, so the running game cannot write its old state over the new. Save codes
 * and test seeds travel as JSON text, with failures reported as text too.
 */
#include "app/web/WebBridge.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "app/SaveCode.h"
#include "app/StandInServices.h"
#include "engine/Json.h"
#include "engine/JsonRecord.h"
#include "game/state/GameData.h"
#include "game/state/SaveManager.h"
#include "platform/EventLog.h"
#include "platform/standin/StandInAdMediation.h"
#include "platform/standin/StandInAnalytics.h"
#include "platform/standin/StandInConsent.h"
#include "platform/web/IndexedDbStorage.h"
#include "platform/web/WebAppLifecycle.h"
#include "platform/web/WebReachability.h"
#include "platform/web/WebVibration.h"
#include "store/PlayerPrefsPro.h"

namespace app {

namespace {

// Where cmake/TamberWeb.cmake embeds the assets folder in the module's file system.
constexpr const char* kAssetsRoot = "/assets/";
// The remote values are asked for this often (frames), not every frame.
constexpr uint64_t kRemoteEvery = 30;

/// Merges `patch` over `target`: objects member by member, an object over a list entry by entry
/// (members named by index), anything else replaces.
bool Merge(engine::json::Value& target, const engine::json::Value& patch, std::string* error) {
    // A patch that is not an object ends the recursion and replaces the target whatever its type
    // was. Whether the new type suits the record is left to engine::json::Overwrite in
    // SeedForTest.
    if (!patch.IsObject()) {
        target = patch;
        return true;
    }
    if (target.IsArray()) {
        for (const auto& [key, value] : patch.AsMembers()) {
            char* end = nullptr;
            unsigned long index = std::strtoul(key.c_str(), &end, 10);
            // For a list of three, "1" names the second entry, "3" is out of range and "1x" stops
            // at the x. "-1" wraps to the largest unsigned long and fails the size test. The empty
            // key needs its own test, since strtoul reads it as 0 with nothing left over.
            if (key.empty() || *end != '\0' || index >= target.AsArray().size()) {
                *error = "no list entry " + key;
                return false;
            }
            if (!Merge(target.AsArray()[index], value, error)) return false;
        }
        return true;
    }
    // An object patched over a plain value has no members to meet, so it takes the value's place
    // whole.
    if (!target.IsObject()) {
        target = patch;
        return true;
    }
    for (const auto& [key, value] : patch.AsMembers()) {
        // A member the target lacks is refused rather than added, so a misspelled name in a seed
        // shows up as an error instead of having no effect.
        engine::json::Value* member = target.Find(key);
        if (!member) {
            *error = "the record has no " + key;
            return false;
        }
        if (!Merge(*member, value, error)) return false;
    }
    return true;
}


}  // namespace

// The returned function captures nothing, so it can be copied freely and may outlive the bridge.
// It reads a whole file per call, as bytes, and gives nullopt when the file cannot be opened or
// read to its end; an empty file gives an empty string.
AssetSource WebBridge::EmbeddedAssets() {
    return [](const std::string& relativePath) -> std::optional<std::string> {
        // C's stdio rather than <fstream>: the streams bring libc++'s locale facets into the
        // module: 73 KB of code and 9 KB of tables that nothing else needs.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(
            std::fopen((kAssetsRoot + relativePath).c_str(), "rb"), &std::fclose);
        // unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches
        // fclose.
        if (!in) return std::nullopt;
        std::string text;
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) text.append(buffer, n);
        // fread returns 0 both at the end of the file and on an error. Without this test a read
        // that broke off would pass for a complete, shorter file.
        if (std::ferror(in.get())) return std::nullopt;
        return text;
    };
}

namespace {
// Information lines kept while nobody reads them: what a developer console shows when it opens.
constexpr size_t kHeldInfoLines = 200;
}  // namespace

WebBridge::WebBridge(Options options) : options_(std::move(options)) {
    AssetSource assets = EmbeddedAssets();
    GameOptions game;
    game.seed = options_.seed;
    // Both callbacks capture this, so the bridge must stay at its address while the game lives.
    // The log containers are declared before game_ and thus destroyed after it, which keeps them
    // valid for lines logged during the game's destruction.
    game.logSink = [this](const engine::LogLine& line) {
        if (readInfoLog_ || line.severity != engine::LogSeverity::Info) return pendingLog_.push_back(line);
        heldInfo_.push_back(line);
        // The 201st held line pushes out the oldest, so memory stays bounded however long nobody
        // reads.
        if (heldInfo_.size() > kHeldInfoLines) heldInfo_.pop_front();
    };
    game.installServices = [this, assets](engine::Runtime& rt) { InstallServices(rt, assets); };
    game_ = std::make_unique<Game>(std::make_shared<platform::IndexedDbStorage>(), assets, game);
}

WebBridge::~WebBridge() = default;

void WebBridge::ReadInfoLog(bool read) {
    // Acts on the change from off to on: a repeated true moves nothing, and clearing the held
    // lines lets each cross once.
    if (read && !readInfoLog_) {
        pendingLog_.insert(pendingLog_.end(), heldInfo_.begin(), heldInfo_.end());
        heldInfo_.clear();
    }
    readInfoLog_ = read;
}

void WebBridge::InstallServices(engine::Runtime& rt, const AssetSource& assets) {
    lifecycle_ = std::make_shared<platform::WebAppLifecycle>();
    rt.SetService<platform::AppLifecycle>(lifecycle_);
    vibration_ = std::make_shared<platform::WebVibration>();
    rt.SetService<platform::Vibration>(vibration_);
    // Notifications are posted to the runtime instead of being called directly from the browser's
    // callback. The lambda holds rt by reference, so the runtime must still exist when one
    // arrives.
    reachability_ = std::make_shared<platform::WebReachability>(
        [&rt](std::function<void()> notification) { rt.Post(std::move(notification)); });
    rt.SetService<platform::Reachability>(reachability_);

    events_ = std::make_shared<platform::MemoryEventLog>();
    // Set before InstallStandIns receives the log, so the limit holds from the first service event
    // on.
    events_->SetCapacity(2000);

    StandInChoices choices;
    choices.adProfile = options_.adProfile;
    StandIns installed;
    // Only a std::invalid_argument is answered with a second attempt. That attempt runs inside the
    // handler, so an exception from it leaves this method and is not caught here again.
    try {
        installed = InstallStandIns(rt, assets, events_, choices);
    } catch (const std::invalid_argument& e) {
        // A wrong ?ads= name in the address: the page still plays, on the default network.
        rt.log().Warning(std::string(e.what()) + "; using the default ad profile");
        choices.adProfile = "default";
        installed = InstallStandIns(rt, assets, events_, choices);
    }
    ads_ = installed.ads;
    consent_ = installed.consent;
    analytics_ = installed.analytics;
    remoteKeys_ = installed.remoteConfigKeys;
    // The player answers in the page's dialog.
    consent_->SetFormPresenter([this](std::function<void(bool)> answer) { consentAnswer_ = std::move(answer); });
}

const int32_t* WebBridge::Step(float dt) {
    // The last written view is handed out again, so the page still gets a valid header although no
    // frame runs.
    if (replaced_) return view_.header();
    double t0 = emscripten_get_now();
    game_->Step(dt);
    double t1 = emscripten_get_now();
    // The reason is set before Write and once per bridge, even if the lifecycle keeps reporting
    // the request on later frames.
    if (lifecycle_->CloseRequested() && !closedSent_) {
        view_.SetClosed(lifecycle_->CloseReason());
        closedSent_ = true;
    }
    view_.Write(game_->runtime(), vibration_->TakeRequests(), pendingLog_, ReadServices());
    pendingLog_.clear();
    // Must follow Write, because the second figure covers reading the services and writing the
    // view. With t0 = 100, t1 = 104 and a clock now at 105 ms, the view gets 4 and 1.
    view_.SetTimings(static_cast<float>(t1 - t0), static_cast<float>(emscripten_get_now() - t1));
    return view_.header();
}

ServicesState WebBridge::ReadServices() {
    ServicesState s;
    s.flags = kSvcHasAds | kSvcHasConsent | kSvcHasAnalytics;
    if (reachability_->IsReachable()) s.flags |= kSvcReachable;
    if (reachability_->IsForcedOffline()) s.flags |= kSvcForcedOffline;
    if (ads_->IsStarted()) s.flags |= kSvcAdsStarted;
    if (std::optional<platform::ShowingAd> ad = ads_->CurrentShowing()) {
        s.adFormat = static_cast<int32_t>(ad->format);
        s.adSecondsLeft = static_cast<float>(ad->secondsLeft);
        s.adPlacement = ad->placement;
        s.adNetwork = ad->adNetwork;
        s.adUnit = ad->adUnitId;
    }
    if (std::optional<platform::ShowingBanner> banner = ads_->CurrentBanner()) {
        // A banner without a network name still crosses with non-empty text.
        s.bannerNetwork = banner->adNetwork.empty() ? "banner" : banner->adNetwork;
        s.bannerTop = banner->config.position == platform::BannerPosition::TopCenter;
    }
    const platform::AdCounters& counters = ads_->Counters();
    s.interstitialShows = counters.Shows(platform::AdFormat::Interstitial);
    s.rewardedShows = counters.Shows(platform::AdFormat::Rewarded);
    s.bannerShows = counters.Shows(platform::AdFormat::Banner);
    s.adClicks = counters.clicks;
    s.adRevenue = static_cast<float>(counters.revenue);
    s.adLoads = counters.loadAttempts;
    s.adLoadFailures = counters.loadFailures;
    s.adProfile = options_.adProfile;
    s.consentStatus = static_cast<int32_t>(consent_->GetConsentStatus());
    // The stored callback doubles as the state: it is set while a form waits and emptied by
    // AnswerConsent.
    if (consentAnswer_) s.flags |= kSvcConsentForm;
    s.events = events_->TakeNew();
    if (analytics_->IsRemoteConfigsReady()) s.flags |= kSvcRemoteReady;
    if (game_->runtime().time.frameCount % kRemoteEvery == 0) {
        // Runs on frame counts 0, 30, 60 and so on. A key without a value is sent too, with empty
        // text.
        for (const std::string& key : remoteKeys_)
            s.remote.emplace_back(key, analytics_->GetRemoteConfigsValueAsString(key).value_or(""));
    }
    return s;
}

bool WebBridge::SeedForTest(const std::string& json, std::string* error) {
    std::optional<engine::json::Value> seed = engine::json::Parse(json, error);
    if (!seed || !seed->IsObject()) {
        // Keeps the parser's own message and fills in a reason only where parsing succeeded but
        // gave something other than an object.
        if (error && error->empty()) *error = "not an object";
        return false;
    }
    // SaveManager and PlayerPrefsPro are called below without a runtime argument, so this game's
    // runtime is made current first.
    game_->runtime().MakeCurrent();
    Tamber::GameData& data = game_->data();
    if (const engine::json::Value* patch = seed->Find("record")) {
        // The record goes through JSON into a value tree so that Merge can address its members by
        // name. A failed Merge may leave that tree half patched, which does no harm because it is
        // a temporary copy.
        std::optional<engine::json::Value> record = engine::json::Parse(engine::json::ToJson(data));
        if (!record || !Merge(*record, *patch, error)) return false;
        // Overwrite works on a copy: if it fails midway, the live record is unchanged, and the
        // preferences below have not been touched either.
        Tamber::GameData merged = data;
        if (!engine::json::Overwrite(engine::json::Dump(*record), merged, error)) return false;
        data = std::move(merged);
        Tamber::SaveManager::SaveData(data);
    }
    if (const engine::json::Value* prefs = seed->Find("prefs"); prefs && prefs->IsObject()) {
        // The literal's form picks the stored type: 1 goes to SetInt, 1.5 to SetFloat and "a" to
        // SetString. Booleans, nulls, lists and objects are skipped without an error.
        for (const auto& [key, value] : prefs->AsMembers()) {
            if (value.IsString())
                PlayerPrefsPro::SetString(key, value.AsString());
            else if (value.IsNumber() && value.IsIntegerLiteral())
                PlayerPrefsPro::SetInt(key, static_cast<int32_t>(value.AsNumber()));
            else if (value.IsNumber())
                PlayerPrefsPro::SetFloat(key, static_cast<float>(value.AsNumber()));
        }
        PlayerPrefsPro::Save();
    }
    return true;
}

// Nothing reacts during this call; the event waits in the runtime's input queue.
void WebBridge::Pointer(engine::InputEvent::Type type, std::string target, engine::Vector2 at,
                        engine::Vector2 delta) {
    engine::InputEvent e;
    e.type = type;
    e.target = std::move(target);
    e.pointer.position = at;
    e.pointer.delta = delta;
    game_->runtime().QueueInput(std::move(e));
}

void WebBridge::Click(std::string widget) {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::Click;
    e.target = std::move(widget);
    game_->runtime().QueueInput(std::move(e));
}

void WebBridge::Key(std::string key) {
    engine::InputEvent e;
    e.type = engine::InputEvent::Type::Key;
    e.key = std::move(key);
    game_->runtime().QueueInput(std::move(e));
}

void WebBridge::Pause(bool paused) {
    // RunFrameUnseen steps the game directly and so bypasses the test in Step. Without this one,
    // hiding the page after an import would run a frame in which the old game could save.
    if (replaced_) return;
    game_->runtime().QueuePause(paused);
    RunFrameUnseen();
}

void WebBridge::Quit() {
    // The page starts again after an import, so a quit at that point is expected and must not let
    // the old game save.
    if (replaced_) return;
    game_->runtime().QueueQuit();
    RunFrameUnseen();
}

void WebBridge::SetOnline(bool online) { reachability_->OnBrowserChanged(online); }

void WebBridge::ForceOffline(bool offline) { reachability_->SetForcedOffline(offline); }

bool WebBridge::AnswerConsent(bool agreed) {
    if (!consentAnswer_) return false;
    // The callback is moved out and the member cleared before the call. If answering opens another
    // form, its presenter sets consentAnswer_ anew, and clearing afterwards would lose that form.
    std::function<void(bool)> answer = std::move(consentAnswer_);
    consentAnswer_ = nullptr;
    answer(agreed);
    return true;
}

void WebBridge::ResetConsent() { consent_->Reset(); }

bool WebBridge::CloseAd() { return ads_->CloseCurrent(); }

bool WebBridge::ClickAd() { return ads_->ClickCurrent(); }

namespace {

// Going through JSON values rather than joining strings keeps the answer valid when an error text
// contains quotes.
std::string Answer(bool ok, const std::string& field, const std::string& text) {
    engine::json::Value out = engine::json::Value::MakeObject();
    out.Add("ok", engine::json::Value::Bool(ok));
    out.Add(field, engine::json::Value::String(text));
    return engine::json::Dump(out);
}

/// The summary's members after "ok": true.
std::string Checked(const SaveContents& contents) { return "{\"ok\":true," + contents.SummaryJson().substr(1); }

// The defaults are read from the assets on each call, so the result does not depend on the running
// game's record.
SaveCodeRead ReadCode(const std::string& text) {
    Tamber::GameData defaults;
    Game::ReadDefaultRecord(WebBridge::EmbeddedAssets(), defaults);
    return SaveCode::Read(text, defaults);
}

}  // namespace

std::string WebBridge::ExportSaveCode() {
    // Some progress (the level timer's) is stored only when the app pauses: the code is made
    // after a pause and resume, as if the player had left the page for a moment.
    Pause(true);
    Pause(false);
    game_->runtime().MakeCurrent();
    // Lines logged while reading the store keys go to this local log, not to the game's.
    engine::Log log;
    try {
        return Answer(true, "code",
                      SaveCode::Export(*game_->runtime().Service<platform::KeyValueStorage>(),
                                       Game::ReadStoreKeys(EmbeddedAssets(), log)));
    } catch (const std::runtime_error& e) {
        return Answer(false, "error", std::string("Nothing to export: ") + e.what() + ".");
    }
}

std::string WebBridge::CheckSaveCode(const std::string& text) {
    SaveCodeRead read = ReadCode(text);
    // Checked drops the summary's opening brace, so {"a":1} becomes {"ok":true,"a":1}. The summary
    // must therefore have at least one member.
    return read.contents ? Checked(*read.contents) : Answer(false, "error", read.error);
}

std::string WebBridge::ImportSaveCode(const std::string& text) {
    if (replaced_) return Answer(false, "error", "A save was imported already; the game is starting again.");
    SaveCodeRead read = ReadCode(text);
    // The code is read completely before the storage is touched, so a bad one changes nothing and
    // the game plays on.
    if (!read.contents) return Answer(false, "error", read.error);
    game_->runtime().MakeCurrent();
    engine::Log log;
    try {
        const std::string kept = SaveCode::Import(*game_->runtime().Service<platform::KeyValueStorage>(),
                                                  Game::ReadStoreKeys(EmbeddedAssets(), log), *read.contents);
        // Set only once Import has returned. If it throws, the flag stays false and the game goes
        // on with its present progress.
        replaced_ = true;
        return Answer(true, "kept", kept);
    } catch (const std::runtime_error& e) {
        return Answer(false, "error", std::string("Nothing was imported: ") + e.what() + ".");
    }
}

// The widget diff is kept against what the front end last saw, so skipping one view loses
// nothing but the frame's sounds.
void WebBridge::RunFrameUnseen() { game_->Step(0); }

}  // namespace app
