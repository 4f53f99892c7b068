// A short whole game on a fuzzed saved record: the record is stored the way the game stores
// it, the game boots from it and a greedy player plays a few seconds.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/Bot.h"
#include "app/Game.h"
#include "app/native/DataFolder.h"
#include "engine/RuntimeApi.h"
#include "platform/MemoryStorage.h"
#include "store/PlayerPrefsPro.h"

namespace {

constexpr int kFrames = 90;
constexpr float kDt = 1.0f / 30.0f;

/// The shipped assets, each file read once: a boot reads the scenes and clips every time.
app::AssetSource CachedAssets() {
    static std::map<std::string, std::optional<std::string>> cache;
    static app::AssetSource folder = app::DataFolder::FolderAssets(std::string(TAMBER_SOURCE_DIR) + "/assets");
    return [](const std::string& path) {
        auto it = cache.find(path);
        if (it == cache.end()) it = cache.emplace(path, folder(path)).first;
        return it->second;
    };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto storage = std::make_shared<platform::MemoryStorage>();
    app::AssetSource assets = CachedAssets();
    {
        engine::Runtime writer(1);
        writer.SetService<platform::KeyValueStorage>(storage);
        app::StoreKeys keys = app::Game::ReadStoreKeys(assets, writer.log());
        PlayerPrefsPro::Configure(keys.k1, keys.k2);
        PlayerPrefsPro::SetString("GameData", std::string(reinterpret_cast<const char*>(data), size));
        PlayerPrefsPro::Save();
    }
    app::Game game(storage, assets);
    std::unique_ptr<app::Bot> bot = app::Bot::Make("greedy", size);
    for (int frame = 0; frame < kFrames; frame++) {
        bot->Act(game.runtime());
        game.Step(kDt);
    }
    game.runtime().QueuePause(true);
    game.Step(0);
    game.runtime().QueueQuit();
    game.Step(0);
    return 0;
}
