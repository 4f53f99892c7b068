// The autosave killed at random moments: every restart must find one complete record that was
// saved, never a default, a mix of two saves, or a damaged record.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/JsonRecord.h"
#include "engine/Runtime.h"
#include "game/state/GameData.h"
#include "game/state/SaveManager.h"
#include "platform/native/SqliteStorage.h"
#include "store/PlayerPrefsPro.h"

namespace {

using Tamber::GameData;

std::string ShippedText() {
    std::ifstream in(TAMBER_SOURCE_DIR "/assets/GameData.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The record as the autosave writes it after earning `money`: several fields move together,
/// so a record mixed from two saves would show.
GameData RecordFor(const std::string& shipped, int64_t money) {
    GameData d;
    engine::json::Overwrite(shipped, d);
    d.TotalMoney(float(money));
    d.AddedJuggleCounter = int32_t(money);
    d.CostMerge[0] = float(money);
    d.floors[20].AddJuggleIndex = int32_t(money % 7);
    return d;
}

/// A second key whose length makes the record take one, two or three chunks in turn, so that
/// saves shrink and grow and the stale-chunk sweep runs after kills too.
std::string FillerFor(int64_t money) {
    static const size_t kLengths[] = {100, 12000, 25000};
    return std::string(kLengths[money % 3], char('a' + money % 26));
}

void SaveRecord(const std::string& shipped, int64_t money) {
    GameData d = RecordFor(shipped, money);
    PlayerPrefsPro::SetString("Filler", FillerFor(money));
    Tamber::SaveManager::SaveData(d);
}

/// The child: starts like the game (load, then autosave), reporting each money value once its
/// save has returned. Runs until it is killed.
[[noreturn]] void RunAutosave(const std::string& path, const std::string& shipped, int64_t firstMoney, int report) {
    try {
        engine::Runtime runtime;
        runtime.SetService<platform::KeyValueStorage>(std::make_shared<platform::SqliteStorage>(path));
        GameData d = RecordFor(shipped, 0);
        Tamber::SaveManager::LoadData(d);
        for (int64_t money = firstMoney;; money++) {
            SaveRecord(shipped, money);
            if (write(report, &money, sizeof money) != sizeof money) _exit(3);
            usleep(2000);
        }
    } catch (...) {
        _exit(2);
    }
}

struct Restored {
    bool hasRecord = false;
    int64_t money = -1;
    bool matches = false;   // the whole record and the filler are those of that money value
    bool logClean = false;  // no store warning, no unusable-text warning
};

Restored Restore(const std::string& path, const std::string& shipped) {
    engine::Runtime runtime;
    runtime.SetService<platform::KeyValueStorage>(std::make_shared<platform::SqliteStorage>(path));
    Restored r;
    r.hasRecord = PlayerPrefsPro::HasKey("GameData");
    if (!r.hasRecord) return r;
    GameData d = RecordFor(shipped, -1);
    Tamber::SaveManager::LoadData(d);
    r.money = int64_t(d.TotalMoney());
    r.matches = engine::json::ToJson(d) == engine::json::ToJson(RecordFor(shipped, r.money)) &&
                PlayerPrefsPro::GetString("Filler") == FillerFor(r.money);
    r.logClean = runtime.log().TotalCount(engine::LogSeverity::Warning) == 0 &&
                 !runtime.log().Contains("<Hack_Error>") && !runtime.log().Contains("Error>");
    return r;
}

TEST(PlayerPrefsProCrashTest, KilledAutosaveAlwaysLeavesACompleteSavedRecord) {
    constexpr int kKills = 240;
    // The budget only stops a machine so slow that the sweep would hold up the suite.
    constexpr auto kTimeBudget = std::chrono::seconds(150);
    char folder[] = "/tmp/prefs-crash-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/prefs.db";
    const std::string shipped = ShippedText();
    {
        engine::Runtime runtime;
        runtime.SetService<platform::KeyValueStorage>(std::make_shared<platform::SqliteStorage>(path));
        SaveRecord(shipped, 0);
    }

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMicros(0, 25000);
    const auto started = std::chrono::steady_clock::now();
    int64_t lastSaved = 0;
    int kills = 0, failures = 0, childErrors = 0, savesReported = 0, unchanged = 0, unreported = 0;
    while (kills < kKills && std::chrono::steady_clock::now() - started < kTimeBudget) {
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            RunAutosave(path, shipped, lastSaved + 1, report[1]);
        }
        close(report[1]);
        // Most kills hit the autosave loop: wait for its first save; the others hit start-up.
        int64_t confirmed = lastSaved, money = 0;
        bool inLoop = kills % 8 != 0;
        if (inLoop && read(report[0], &money, sizeof money) == sizeof money) {
            EXPECT_EQ(money, confirmed + 1);
            confirmed = money;
            savesReported++;
        }
        usleep(useconds_t(delayMicros(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        kills++;
        if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) childErrors++;

        // Saves the child finished; the one after the last may have been committed unreported.
        while (read(report[0], &money, sizeof money) == sizeof money) {
            EXPECT_EQ(money, confirmed + 1);
            confirmed = money;
            savesReported++;
        }
        close(report[0]);

        Restored r = Restore(path, shipped);
        bool ok = r.hasRecord && r.matches && r.logClean && (r.money == confirmed || r.money == confirmed + 1);
        if (!ok) {
            failures++;
            ADD_FAILURE() << "kill " << kills << ": record " << (r.hasRecord ? "present" : "missing") << ", money "
                          << r.money << " (confirmed " << confirmed << "), matches " << r.matches << ", log clean "
                          << r.logClean;
            if (failures >= 5) break;
        }
        if (r.hasRecord && r.money >= 0) {
            if (r.money == lastSaved) unchanged++;
            if (r.money == confirmed + 1) unreported++;
            lastSaved = r.money;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "kills " << kills << ", failures " << failures << ", saves reported " << savesReported
              << ", kills before any new save " << unchanged << ", kills after a commit not yet reported "
              << unreported << ", " << seconds << " s\n";
    RecordProperty("kills", kills);
    RecordProperty("failures", failures);
    EXPECT_EQ(childErrors, 0) << "a child ended other than by the kill";
    EXPECT_GE(kills, 200);
    EXPECT_EQ(failures, 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
