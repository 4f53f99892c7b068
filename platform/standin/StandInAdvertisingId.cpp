/*
 * Answers each read from a posted callback: the id kept in device storage is handed back, or a new
 * GUID is stored first when the key holds an empty text. Missing storage or an exception becomes
 * error text without an id.
 */
#include "platform/standin/StandInAdvertisingId.h"

#include <exception>
#include <utility>

#include "engine/RuntimeApi.h"
#include "platform/KeyValueStorage.h"
#include "platform/Utf16.h"

namespace platform {

StandInAdvertisingId::StandInAdvertisingId(engine::Runtime& runtime) : runtime_(runtime) {}

void StandInAdvertisingId::Read(ReadCallback callback) {
    std::weak_ptr<int> alive = alive_;
    runtime_.Post([this, alive, callback = std::move(callback)] {
        // The callback may run after this object is destroyed; then the reader gets no answer.
        if (alive.expired()) return;
        AdvertisingIdResult result = ReadOrCreate();
        if (callback) callback(result);
    });
}

AdvertisingIdResult StandInAdvertisingId::ReadOrCreate() {
    KeyValueStorage* storage = runtime_.Service<KeyValueStorage>();
    if (!storage) return {std::nullopt, "no device storage"};
    try {
        std::u16string stored = storage->GetString(kStorageKey);
        if (!stored.empty()) return {Utf16ToUtf8(stored), {}};
        SystemCryptoRandom system;
        CryptoRandom* random = runtime_.Service<CryptoRandom>();
        std::string id = NewGuid(random ? *random : system);
        // Stored before it is returned, so a throw here yields an error, not an unkept id.
        storage->SetString(kStorageKey, Utf8ToUtf16(id));
        storage->Flush();
        return {id, {}};
    } catch (const std::exception& e) {
        return {std::nullopt, e.what()};
    }
}

}  // namespace platform
