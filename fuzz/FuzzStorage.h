#pragma once

// Device storages built from a fuzzer's bytes, shared by the store's targets.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Md5.h"
#include "platform/MemoryStorage.h"
#include "platform/Utf16.h"
#include "store/PlayerPrefsPro.h"

namespace fuzz {

/// The bytes as UTF-16 code units, two bytes each (lone surrogates and all).
inline std::u16string Units(std::string_view bytes) {
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8));
    return units;
}

/// The store's record layout, written around a body of the fuzzer's choosing: with right
/// checksums the reader gets past them to the entries, which is where the parsing is.
inline void StoreSealedBody(platform::MemoryStorage& storage, const std::u16string& body, int32_t k1, int32_t k2) {
    const std::u16string bodySeparator(PlayerPrefsPro::Layout::kBodySeparator);
    const std::u16string terminator(PlayerPrefsPro::Layout::kTerminator);
    const int32_t k12 = static_cast<int32_t>((static_cast<int64_t>(k1) + k2) / 2);
    std::string sum = platform::Md5Hex(platform::Utf16ToUtf8(body));
    std::u16string sealed = PlayerPrefsPro::Scramble(body + bodySeparator + std::u16string(sum.begin(), sum.end()), k12);
    size_t chunks = (sealed.size() + PlayerPrefsPro::kChunkLength - 1) / PlayerPrefsPro::kChunkLength;
    if (chunks == 0) chunks = 1;
    for (size_t n = 0; n < chunks; n++) {
        std::u16string chunk = sealed.substr(n * PlayerPrefsPro::kChunkLength, PlayerPrefsPro::kChunkLength);
        if (n + 1 == chunks) chunk += terminator;
        storage.LoadCommitted(PlayerPrefsPro::ChunkKey(static_cast<int>(n), k1), platform::StoredValue::String(chunk));
    }
    std::string count = std::to_string(chunks);
    std::string countSum = platform::Md5Hex(count);
    std::u16string header(count.begin(), count.end());
    header += u"_" + std::u16string(countSum.begin(), countSum.end());
    storage.LoadCommitted(PlayerPrefsPro::HeaderKey(k2), platform::StoredValue::String(PlayerPrefsPro::Scramble(header, k12)));
}

/// A device storage from the fuzzer's bytes. The first byte picks the form: odd, the rest is a
/// record body sealed with right checksums (UTF-8 text, so JSON-like inputs mutate well); even,
/// the rest is the raw stored strings, header first and then the chunks, split at "\n\n".
inline std::shared_ptr<platform::MemoryStorage> StorageFrom(const uint8_t* data, size_t size, int32_t k1, int32_t k2) {
    auto storage = std::make_shared<platform::MemoryStorage>();
    if (size == 0) return storage;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] & 1) {
        StoreSealedBody(*storage, platform::Utf8ToUtf16(rest), k1, k2);
        return storage;
    }
    std::u16string key = PlayerPrefsPro::HeaderKey(k2);
    for (int n = -1; n < 64; n++) {
        size_t cut = rest.find("\n\n");
        std::string_view part = rest.substr(0, cut);
        storage->LoadCommitted(n < 0 ? key : PlayerPrefsPro::ChunkKey(n, k1), platform::StoredValue::String(Units(part)));
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 2);
    }
    return storage;
}

}  // namespace fuzz
