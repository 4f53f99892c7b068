#pragma once

#include <optional>
#include <string>

#include "app/Game.h"
#include "platform/MemoryStorage.h"
#include "platform/native/SqliteStorage.h"

namespace app {

/// What a data folder's stored rows are worth to the player, to choose which kept copies stay
/// and to name the one with the most progress.
class DataFolderCopies {
public:
    /// The progress of the game record the rows hold, as money: the money held plus what the
    /// upgrades, floors and jugglers bought cost. nullopt when its game record entry does not
    /// verify (the rest of the record may not).
    static std::optional<double> Worth(platform::MemoryStorage& rows, const StoreKeys& keys);
    /// Worth as the storage's judge of kept copies.
    static platform::SqliteStorage::CopyValue Judge(const StoreKeys& keys);
};

}  // namespace app
