#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/Assets.h"
#include "engine/Log.h"
#include "engine/RuntimeApi.h"

namespace platform {
class KeyValueStorage;
}
namespace Tamber {
class GameData;
}

namespace app {

/// How a host boots a game.
struct GameOptions {
    uint64_t seed = 1;                                   ///< seed of the runtime's random source
    std::function<void(const engine::LogLine&)> logSink; ///< sees the log lines from logSinkLeast up, boot included
    /// Installs the host's platform services before the scenes open; a host that installs no
    /// vibration gets one that counts and logs.
    std::function<void(engine::Runtime&)> installServices;
    /// The least severity logSink is handed; lines below it that nobody else reads are never formatted.
    engine::LogSeverity logSinkLeast = engine::LogSeverity::Info;
    /// For hosts that run many games and read only their results (records, counts, events):
    /// the preference store keeps its values in memory with no checksums and no encoding of the
    /// record at each autosave, the log keeps no lines (only logSink sees them, and lines it does
    /// not want are never formatted), and floating texts and ball trails nobody sees are not
    /// made. The same seed plays the same game with or without it.
    bool unobserved = false;
};

/// The record keys of the preference store, a setting shipped as assets/store.json.
struct StoreKeys {
    int32_t k1;
    int32_t k2;
};

/// One game runtime, booted the same way by every host: the device storage installed as a
/// service, the preference store configured, the shipped default record read into the shared
/// record, the scenes registered and the loading scene open. The loader restores the saved
/// record and switches to the game scene at the end of the first frame.
class Game {
public:
    /// Boots at once; throws std::runtime_error when the default record cannot be read.
    Game(std::shared_ptr<platform::KeyValueStorage> storage, AssetSource assets, GameOptions options = {});
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    engine::Runtime& runtime() { return runtime_; }
    const engine::Runtime& runtime() const { return runtime_; }
    /// The shared game record (a per-runtime global, so it outlives every scene).
    Tamber::GameData& data() { return *data_; }
    const Tamber::GameData& data() const { return *data_; }

    /// Makes this game's runtime current and runs one frame.
    void Step(float dt);

    /// The record keys from assets/store.json; the defaults, with a warning, when the file is
    /// missing or unreadable.
    static StoreKeys ReadStoreKeys(const AssetSource& assets, engine::Log& log);
    /// The shipped default record from assets/GameData.json, read over `record`; throws
    /// std::runtime_error when it is missing, unreadable or not playable.
    static void ReadDefaultRecord(const AssetSource& assets, Tamber::GameData& record);

private:
    void Boot(std::shared_ptr<platform::KeyValueStorage> storage, const AssetSource& assets);

    engine::Runtime runtime_;
    Tamber::GameData* data_;  ///< the runtime's global record
};

}  // namespace app
