// The JSON reader and the game record's mapping: any text either leaves the record as it was
// or gives a record whose own text reads back to the same record.

#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/Json.h"
#include "engine/JsonRecord.h"
#include "game/state/GameData.h"
#include "game/state/SaveManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    (void)engine::json::Parse(text, &error);

    Tamber::GameData record;
    const std::string before = engine::json::ToJson(record);
    if (!engine::json::Overwrite(text, record, &error)) {
        if (engine::json::ToJson(record) != before) std::abort();  // unreadable text changed the record
        return 0;
    }
    (void)Tamber::SaveManager::Unplayable(record);
    const std::string written = engine::json::ToJson(record);
    Tamber::GameData reread;
    if (!engine::json::Overwrite(written, reread, &error)) std::abort();
    if (engine::json::ToJson(reread) != written) std::abort();
    return 0;
}
