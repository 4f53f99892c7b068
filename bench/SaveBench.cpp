// Cost of one autosave of a real game's bank (the game record plus about twenty int keys) as the
// game controller makes it: the money changed, the record encoded, SetString and Save, down to
// the SQLite commit. Beside it its floor, the work no save of this record can leave out: two MD5
// digests over the UTF-8 bytes (the record's entry and the whole body), the scramble of the body,
// and one SQLite commit of the changed page without a checkpoint (BM_Save_Floor).
// BM_Save_AutosaveOverFloor makes both in turn, interleaved, and reports their ratio. The copy of
// the log into the file is its own benchmark (BM_Save_Checkpoint): the background thread pays it,
// or the writer in a game played faster than real time.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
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

/// The floor of one autosave: the two digests, the scramble and a one-page commit.
class Floor {
public:
    explicit Floor(const std::string& folder) {
        auto memory = std::make_shared<platform::MemoryStorage>();
        Game game(memory);
        body_ = StoredBody(*memory);
        bodyBytes_ = platform::Utf16ToUtf8(std::u16string_view(body_).substr(0, body_.size() - 5 - 32));
        for (const PlayerPrefsPro::Row& row : PlayerPrefsPro::Rows())
            if (row.name == u"str$GameData") entryBytes_ = platform::Utf16ToUtf8(row.text);
        chunk_ = memory->GetString(PlayerPrefsPro::ChunkKey(0, PlayerPrefsPro::kDefaultK1));
        // The store's own file settings: WAL, synchronous=NORMAL, 16 KB pages; no automatic
        // checkpoint, and the log started over outside the timed part.
        sqlite3_open((folder + "/floor.db").c_str(), &db_);
        sqlite3_exec(db_,
                     "PRAGMA page_size=16384; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "PRAGMA wal_autocheckpoint=0;"
                     "CREATE TABLE kv (key BLOB NOT NULL UNIQUE, kind INTEGER NOT NULL, int_value INTEGER,"
                     " string_value BLOB);"
                     "INSERT INTO kv (key, kind, string_value) VALUES (x'01', 1, zeroblob(1));",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_, "UPDATE kv SET string_value = ?1 WHERE rowid = 1", -1, &update_, nullptr);
    }
    ~Floor() {
        sqlite3_finalize(update_);
        sqlite3_close(db_);
    }
    Floor(const Floor&) = delete;
    Floor& operator=(const Floor&) = delete;

    size_t BodyUnits() const { return body_.size(); }

    /// Out of line, so that callgrind counts it on its own (--toggle-collect).
    [[gnu::noinline]] void Run() {
        std::string entrySum = platform::Md5Hex(entryBytes_);
        std::string bodySum = platform::Md5Hex(bodyBytes_);
        std::u16string scrambled = PlayerPrefsPro::Scramble(body_, kK12);
        benchmark::DoNotOptimize(entrySum);
        benchmark::DoNotOptimize(bodySum);
        benchmark::DoNotOptimize(scrambled);
        chunk_[0] = char16_t(tick_++);  // a changed value, as each autosave writes
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_blob(update_, 1, chunk_.data(), int(chunk_.size() * sizeof(char16_t)), SQLITE_STATIC);
        sqlite3_step(update_);
        sqlite3_reset(update_);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    /// Starts the log over, as a checkpoint that has caught up lets the store's writer do.
    bool LogFull() const { return tick_ % 256 == 0; }
    void StartLogOver() { sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr); }
    sqlite3* Db() { return db_; }

private:
    static constexpr int32_t kK12 = (PlayerPrefsPro::kDefaultK1 + PlayerPrefsPro::kDefaultK2) / 2;
    std::u16string body_;
    std::string bodyBytes_, entryBytes_;
    std::u16string chunk_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* update_ = nullptr;
    int tick_ = 0;
};

void BM_Save_Floor(benchmark::State& state) {
    TempFolder folder;
    Floor floor(folder.path);
    state.counters["body_units"] = double(floor.BodyUnits());
    for (auto _ : state) {
        floor.Run();
        if (floor.LogFull()) {
            state.PauseTiming();
            floor.StartLogOver();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_Save_Floor)->Unit(benchmark::kMicrosecond);

/// CPU time of this thread: the machine is shared, and the game's thread is what a save costs.
double ThreadMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// The autosave and its floor in turn, so that both see the same machine: the ratio is the goal's.
void BM_Save_AutosaveOverFloor(benchmark::State& state) {
    TempFolder folder;
    Game game(std::make_shared<platform::SqliteStorage>(folder.path + "/prefs.sqlite"));
    Floor floor(folder.path);
    Tamber::GameData data;
    engine::json::Overwrite(ShippedRecordText(), data);
    double autosave = 0, floorTime = 0;
    for (auto _ : state) {
        const double start = ThreadMicroseconds();
        data.TotalMoney(data.TotalMoney() + 1.25f);
        Tamber::SaveManager::SaveData(data);
        const double between = ThreadMicroseconds();
        floor.Run();
        autosave += between - start;
        floorTime += ThreadMicroseconds() - between;
        if (floor.LogFull()) {
            state.PauseTiming();
            floor.StartLogOver();
            state.ResumeTiming();
        }
    }
    const double n = double(state.iterations());
    state.counters["autosave_us"] = autosave / n;
    state.counters["floor_us"] = floorTime / n;
    state.counters["ratio"] = autosave / floorTime;
}
BENCHMARK(BM_Save_AutosaveOverFloor)->Unit(benchmark::kMicrosecond);

// One copy of the log into the file after 128 one-page commits (where the background thread is
// asked to run one), as the store's checkpoints make it: passive, with the file's sync.
void BM_Save_Checkpoint(benchmark::State& state) {
    TempFolder folder;
    Floor floor(folder.path);
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < 128; i++) floor.Run();
        state.ResumeTiming();
        sqlite3_wal_checkpoint_v2(floor.Db(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    }
}
BENCHMARK(BM_Save_Checkpoint)->Unit(benchmark::kMicrosecond);

// One commit of what a Save writes through the store's SQLite storage: the chunk and the
// header, then the flush, with whatever checkpoint the storage runs on the writer.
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
