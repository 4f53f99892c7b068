// Cost of one autosave of a real game's bank (the game record plus about twenty int keys) as the
// game controller makes it: the money changed, the record encoded, SetString and Save, down to
// the SQLite commit. Beside it its floor: the MD5 and scramble of the same bytes
// (BM_Save_FloorMd5AndScramble) plus one SQLite commit of a changed chunk
// (BM_Save_SqliteCommitOnly). BM_Autosave_Sqlite over the sum of the two is the Save ratio.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/JsonRecord.h"
#include "engine/Runtime.h"
#include "game/state/GameData.h"
#include "game/state/SaveManager.h"
#include "platform/Md5.h"
#include "platform/MemoryStorage.h"
#include "platform/Utf16.h"
#include "platform/native/SqliteStorage.h"
#include "store/PlayerPrefsPro.h"

namespace {

const char* const kIntKeys[] = {"Level",         "TutorialDone",   "SoundOn",        "MusicOn",
                                "VibrationOn",   "SkinWatermelon", "AdsRemoved",     "SessionCount",
                                "LastBonusDay",  "InterstitialCnt", "RewardedCnt",   "BannerShown",
                                "ConsentGiven",  "LevelTimer",     "LevelStartTime", "FloorUnlocked",
                                "RateUsShown",   "PatternIndex",   "RevenueCents",   "DaysPlayed"};

std::string ShippedRecordText() {
    std::ifstream in(TAMBER_SOURCE_DIR "/assets/GameData.json");
    std::stringstream text;
    text << in.rdbuf();
    Tamber::GameData data;
    engine::json::Overwrite(text.str(), data);
    return engine::json::ToJson(data);
}

/// A runtime whose bank holds what a running game keeps, on the given device storage.
struct Game {
    explicit Game(std::shared_ptr<platform::KeyValueStorage> storage) {
        runtime.SetService<platform::KeyValueStorage>(std::move(storage));
        PlayerPrefsPro::SetString("GameData", ShippedRecordText());
        int value = 1;
        for (const char* key : kIntKeys) PlayerPrefsPro::SetInt(key, value++);
        PlayerPrefsPro::Save();
    }
    engine::Runtime runtime;
};

struct TempFolder {
    TempFolder() {
        char pattern[] = "/tmp/save-bench-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

/// The unscrambled body the last Save stored (one chunk for this bank).
std::u16string StoredBody(platform::MemoryStorage& storage) {
    int32_t k12 = (PlayerPrefsPro::kDefaultK1 + PlayerPrefsPro::kDefaultK2) / 2;
    std::u16string chunk = storage.GetString(PlayerPrefsPro::ChunkKey(0, PlayerPrefsPro::kDefaultK1));
    return PlayerPrefsPro::Scramble(std::u16string_view(chunk).substr(0, chunk.size() - 5), k12);
}

/// One autosave tick after a bounce earned money: the text of the record changes (its length
/// now and then too), so every digest and every chunk differs from the last save's.
void Autosave(benchmark::State& state, std::shared_ptr<platform::KeyValueStorage> storage) {
    Game game(std::move(storage));
    Tamber::GameData data;
    engine::json::Overwrite(ShippedRecordText(), data);
    for (auto _ : state) {
        data.TotalMoney(data.TotalMoney() + 1.25f);
        Tamber::SaveManager::SaveData(data);
    }
}

void BM_Autosave_Sqlite(benchmark::State& state) {
    TempFolder folder;
    Autosave(state, std::make_shared<platform::SqliteStorage>(folder.path + "/prefs.sqlite"));
}
BENCHMARK(BM_Autosave_Sqlite)->Unit(benchmark::kMicrosecond);

void BM_Autosave_Memory(benchmark::State& state) { Autosave(state, std::make_shared<platform::MemoryStorage>()); }
BENCHMARK(BM_Autosave_Memory)->Unit(benchmark::kMicrosecond);

// The floor: the body's digest over its UTF-8 bytes and the scramble of the whole body.
void BM_Save_FloorMd5AndScramble(benchmark::State& state) {
    auto storage = std::make_shared<platform::MemoryStorage>();
    Game game(storage);
    std::u16string body = StoredBody(*storage);
    std::u16string json = body.substr(0, body.size() - 5 - 32);
    const int32_t k12 = (PlayerPrefsPro::kDefaultK1 + PlayerPrefsPro::kDefaultK2) / 2;
    state.counters["body_units"] = double(body.size());
    for (auto _ : state) {
        std::string digest = platform::Md5Hex(platform::Utf16ToUtf8(json));
        std::u16string scrambled = PlayerPrefsPro::Scramble(body, k12);
        benchmark::DoNotOptimize(digest);
        benchmark::DoNotOptimize(scrambled);
    }
}
BENCHMARK(BM_Save_FloorMd5AndScramble)->Unit(benchmark::kMicrosecond);

// One SQLite commit of what a Save writes: the chunk and the header, then the flush.
void BM_Save_SqliteCommitOnly(benchmark::State& state) {
    auto memory = std::make_shared<platform::MemoryStorage>();
    std::u16string chunk, header;
    {
        Game game(memory);
        chunk = memory->GetString(PlayerPrefsPro::ChunkKey(0, PlayerPrefsPro::kDefaultK1));
        header = memory->GetString(PlayerPrefsPro::HeaderKey(PlayerPrefsPro::kDefaultK2));
    }
    TempFolder folder;
    platform::SqliteStorage storage(folder.path + "/prefs.db");
    int tick = 0;
    for (auto _ : state) {
        chunk[0] = char16_t(tick++);  // a changed value, as each autosave writes
        storage.SetString(PlayerPrefsPro::ChunkKey(0, PlayerPrefsPro::kDefaultK1), chunk);
        storage.SetString(PlayerPrefsPro::HeaderKey(PlayerPrefsPro::kDefaultK2), header);
        storage.Flush();
    }
}
BENCHMARK(BM_Save_SqliteCommitOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
