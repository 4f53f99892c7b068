// The save code's reader: every check a pasted code passes through. Half the inputs are read as
// the code's text; the other half become the bytes behind a valid checksum, so the unpacking,
// the values and the game record's bounds are reached too.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Game.h"
#include "app/SaveCode.h"
#include "app/native/DataFolder.h"

namespace {

const Tamber::GameData& Defaults() {
    static const Tamber::GameData defaults = [] {
        Tamber::GameData record;
        app::Game::ReadDefaultRecord(
            app::DataFolder::FolderAssets(std::string(TAMBER_SOURCE_DIR) + "/assets"), record);
        return record;
    }();
    return defaults;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string code = data[0] & 1 ? app::SaveCode::FromBytes(input) : input;
    app::SaveCodeRead read = app::SaveCode::Read(code, Defaults());
    if (read.contents) (void)read.contents->SummaryJson();
    return 0;
}
