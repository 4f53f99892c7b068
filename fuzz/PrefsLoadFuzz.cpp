// The preference store's load of a stored record, then every entry read back as each kind.
// A record the store loaded must survive its own save unchanged.

#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzStorage.h"
#include "engine/RuntimeApi.h"
#include "platform/Utf16.h"
#include "store/PlayerPrefsPro.h"

namespace {

// Reads each loaded row back as every kind and drops the results, so only a crash counts. A row's
// key is what follows the first '$' in its name, or the whole name without one: "a$b" is read as
// "b".
void ReadEveryEntry() {
    for (const PlayerPrefsPro::Row& row : PlayerPrefsPro::Rows()) {
        std::string name = platform::Utf16ToUtf8(row.name);
        std::string key = name.substr(name.find('$') == std::string::npos ? 0 : name.find('$') + 1);
        (void)PlayerPrefsPro::HasKey(key);
        (void)PlayerPrefsPro::GetInt(key, 7);
        (void)PlayerPrefsPro::GetFloat(key, 7);
        (void)PlayerPrefsPro::GetString(key, "seven");
    }
}

// Compares in order, so the same rows in another order count as different.
bool SameRows(const std::vector<PlayerPrefsPro::Row>& a, const std::vector<PlayerPrefsPro::Row>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].name != b[i].name || a[i].text != b[i].text) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto storage = fuzz::StorageFrom(data, size, PlayerPrefsPro::kDefaultK1, PlayerPrefsPro::kDefaultK2);
    std::vector<PlayerPrefsPro::Row> loaded;
    {
        // The block ends this runtime before the next one begins; the storage outlives both, so
        // the second runtime is given what the first one saved.
        engine::Runtime runtime(1);
        runtime.SetService<platform::KeyValueStorage>(storage);
        ReadEveryEntry();
        loaded = PlayerPrefsPro::Rows();
        // With no rows there is nothing to save or compare.
        if (loaded.empty()) return 0;
        PlayerPrefsPro::Save();
    }
    engine::Runtime again(1);
    again.SetService<platform::KeyValueStorage>(storage);
    if (!SameRows(PlayerPrefsPro::Rows(), loaded)) std::abort();
    return 0;
}
