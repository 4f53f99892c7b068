/*
 * Brings one game from a storage object and an asset source to an open loading scene, after which
 * the host drives it frame by frame. The constructor prepares the log and the services, then Boot
 * fills the runtime in dependency order: store keys, default record, clips, templates, scenes.
 * Faults in the store settings end in a warning and default keys, while a faulty default record
 * throws and leaves no game.
 */
#include "app/Game.h"

#include <optional>
#include <stdexcept>

#include "app/ClipLoader.h"
#include "app/GameRegistry.h"
#include "app/components/SdkRegistrations.h"
#include "app/ObjectLoader.h"
#include "app/PlayStats.h"
#include "app/Scenes.h"
#include "engine/Json.h"
#include "engine/JsonRecord.h"
#include "game/state/GameData.h"
#include "game/state/SaveManager.h"
#include "platform/CountingVibration.h"
#include "platform/KeyValueStorage.h"
#include "store/PlayerPrefsPro.h"

namespace app {

namespace {

constexpr const char* kStoreSettings = "store.json";
constexpr const char* kDefaultRecord = "GameData.json";

/// The named member as a 32-bit int, or nothing.
std::optional<int32_t> ReadKey(const engine::json::Value& settings, const char* name) {
    // An absent member and one that does not convert to int32_t give the same empty result, so the
    // caller needs a single test for both.
    const engine::json::Value* member = settings.Find(name);
    int32_t value = 0;
    if (!member || !engine::json::FromValue(*member, value)) return std::nullopt;
    return value;
}

}  // namespace

// data_ is taken from runtime_, so runtime_ has to stay declared before it in the class.
Game::Game(std::shared_ptr<platform::KeyValueStorage> storage, AssetSource assets, GameOptions options)
    : runtime_(options.seed), data_(&runtime_.Global<Tamber::GameData>()) {
    // The sink goes in before the rest of the boot, so it also receives the warnings logged while
    // the settings are read.
    if (options.logSink) runtime_.log().AddSink(std::move(options.logSink), options.logSinkLeast);
    if (options.unobserved) {
        runtime_.unobserved = true;
        runtime_.log().SetCapacity(0);
        PlayerPrefsPro::KeepInMemory(true);
    }
    // The device storage first: other services may keep their state in it.
    runtime_.SetService<platform::KeyValueStorage>(storage);
    if (options.installServices) options.installServices(runtime_);
    // Asked only after the host's installer has run, so the counting fallback never takes the
    // place of a vibration service the host supplied.
    if (!runtime_.Service<platform::Vibration>())
        runtime_.SetService<platform::Vibration>(std::make_shared<platform::CountingVibration>(&runtime_.log()));
    Boot(std::move(storage), assets);
}

void Game::Boot(std::shared_ptr<platform::KeyValueStorage> storage, const AssetSource& assets) {
    runtime_.MakeCurrent();
    runtime_.SetService<platform::KeyValueStorage>(std::move(storage));
    // The keys are configured before a scene opens, so code in the scenes meets a store that is
    // already set up.
    StoreKeys keys = ReadStoreKeys(assets, runtime_.log());
    PlayerPrefsPro::Configure(keys.k1, keys.k2);
    ReadDefaultRecord(assets, *data_);
    ConfigureAdjustTokens(assets, runtime_.log());
    RegisterClips(runtime_, assets);
    // A local is enough for the templates: RegisterTemplates makes its own shared copy of the
    // registry.
    ComponentRegistry registry = GameRegistry();
    RegisterTemplates(runtime_, registry, assets);
    RegisterScenes(runtime_, *data_, registry, assets);
    engine::GameObject& stats = runtime_.CreateObject("PlayStats");
    stats.AddComponent<PlayStats>();
    // Has to precede the scene load below, which would otherwise take the statistics object with
    // it.
    runtime_.DontDestroyOnLoad(stats);
    runtime_.LoadSceneNow(kLoadingScene);
}

void Game::Step(float dt) {
    // Hosts may step several games in turn, so the current runtime is set again on each frame.
    runtime_.MakeCurrent();
    runtime_.Step(dt);
}

StoreKeys Game::ReadStoreKeys(const AssetSource& assets, engine::Log& log) {
    const StoreKeys defaults{PlayerPrefsPro::kDefaultK1, PlayerPrefsPro::kDefaultK2};
    std::optional<std::string> text = assets(kStoreSettings);
    if (!text) {
        log.Warning(std::string(kStoreSettings) + " is missing; using the default record keys");
        return defaults;
    }
    std::string error;
    std::optional<engine::json::Value> settings = engine::json::Parse(*text, &error);
    if (!settings || !settings->IsObject()) {
        log.Warning(std::string(kStoreSettings) + " is unreadable (" + (error.empty() ? "not an object" : error) +
                    "); using the default record keys");
        return defaults;
    }
    std::optional<int32_t> k1 = ReadKey(*settings, "K1");
    std::optional<int32_t> k2 = ReadKey(*settings, "K2");
    // The keys are taken as a pair. A file with only K1 set to 5 gives both defaults, not 5 beside
    // a default K2.
    if (!k1 || !k2) {
        log.Warning(std::string(kStoreSettings) + " lacks K1 or K2 as 32-bit integers; using the default record keys");
        return defaults;
    }
    return {*k1, *k2};
}

void Game::ReadDefaultRecord(const AssetSource& assets, Tamber::GameData& record) {
    std::optional<std::string> text = assets(kDefaultRecord);
    if (!text) throw std::runtime_error(std::string("the default record ") + kDefaultRecord + " is missing");
    std::string error;
    // Reading goes into a copy. Since the copy starts from the present record, the text is laid
    // over those values, and a throw below leaves the caller's record untouched.
    Tamber::GameData loaded = record;
    if (!engine::json::Overwrite(*text, loaded, &error))
        throw std::runtime_error(std::string("the default record ") + kDefaultRecord + " is unreadable: " + error);
    // An empty answer means the record can be played; other text is the reason it cannot, and goes
    // into the error.
    std::string unplayable = Tamber::SaveManager::Unplayable(loaded);
    if (!unplayable.empty())
        throw std::runtime_error(std::string("the default record ") + kDefaultRecord + " is not playable: " + unplayable);
    record = std::move(loaded);
}

}  // namespace app
