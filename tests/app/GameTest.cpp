/*
 * Runs whole games on in-memory storage and checks booting, saving, store keys, logging and the
 * status line. Constructing a Game runs the loader scene, which restores or creates the saved
 * record; the first Step then opens the game scene. Assets come through a function from path to
 * text, so a test can replace or remove a single file and leave the others as shipped. One test
 * also lets a bot play two equally seeded games, one of them unobserved, and compares what they
 * leave behind.
 */
#include "app/Game.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/Bot.h"
#include "app/StandInServices.h"
#include "app/StatusLine.h"
#include "app/native/DataFolder.h"
#include "engine/JsonRecord.h"
#include "game/state/GameData.h"
#include "game/state/SaveManager.h"
#include "platform/EventLog.h"
#include "platform/MemoryStorage.h"
#include "platform/scripted/ScriptedReachability.h"
#include "store/PlayerPrefsPro.h"

namespace app {
namespace {

// Length of one frame in seconds, so 60 steps make one second of game time.
constexpr float kDt = 1.0f / 60.0f;

AssetSource ShippedAssets() { return DataFolder::FolderAssets(std::string(TAMBER_SOURCE_DIR) + "/assets"); }

/// The shipped assets with some files replaced or (as nothing) removed.
AssetSource ChangedAssets(std::map<std::string, std::optional<std::string>> changes) {
    // Both the shipped reader and the changes are captured by value, because the returned function
    // outlives this call.
    AssetSource shipped = ShippedAssets();
    return [shipped, changes](const std::string& path) -> std::optional<std::string> {
        auto it = changes.find(path);
        // A path listed with nullopt counts as a missing file, while a path that is not listed
        // falls through to the shipped one.
        return it == changes.end() ? shipped(path) : it->second;
    };
}

TEST(GameTest, BootOpensTheLoaderWhichStoresTheDefaultRecordAndOpensTheGameScene) {
    auto storage = std::make_shared<platform::MemoryStorage>();
    Game game(storage, ShippedAssets());
    EXPECT_EQ(game.runtime().activeSceneBuildIndex(), 0);
    EXPECT_NE(game.runtime().Find("LoadManager"), nullptr);
    // First run: the loader has saved the default record before the game scene opens.
    EXPECT_TRUE(PlayerPrefsPro::HasKey("GameData"));
    EXPECT_GT(storage->FlushCount(), 0);
    EXPECT_EQ(game.data().floors.size(), 21u);

    // The scene change requested during boot takes effect in this step: the build index is 0
    // before it and 1 after.
    game.Step(kDt);
    EXPECT_EQ(game.runtime().activeSceneBuildIndex(), 1);
    EXPECT_NE(game.runtime().Find("GameManager"), nullptr);
    EXPECT_EQ(game.runtime().Find("LoadManager"), nullptr);
}

TEST(GameTest, ASecondBootRestoresTheSavedRecord) {
    auto storage = std::make_shared<platform::MemoryStorage>();
    {
        // The inner scope ends the first game before the second starts; the storage is the object
        // handed to both.
        Game first(storage, ShippedAssets());
        first.data().TotalMoney(1234.5f);
        // Saved explicitly, since no step runs here that could trigger an autosave.
        Tamber::SaveManager::SaveData(first.data());
    }
    Game second(storage, ShippedAssets());
    EXPECT_FLOAT_EQ(second.data().TotalMoney(), 1234.5f);
}

TEST(GameTest, StoreKeysComeFromStoreJsonAndFallBackWithAWarning) {
    struct Case {
        const char* what;
        std::optional<std::string> storeJson;
        StoreKeys expected;
        bool warns;
    };
    const StoreKeys defaults{PlayerPrefsPro::kDefaultK1, PlayerPrefsPro::kDefaultK2};
    // The two keys are accepted or dropped as a pair: {"K1":1} without K2 yields both defaults,
    // not 1 with a default K2. 4294967296 is 2 to the power of 32, one more than 32 bits can hold,
    // and is refused rather than cut down to 0.
    const Case cases[] = {
        {"shipped", R"({"K1":58213,"K2":90417})", defaults, false},
        {"other keys", R"({"K1":-7,"K2":123})", {-7, 123}, false},
        {"missing", std::nullopt, defaults, true},
        {"not JSON", "K1=1", defaults, true},
        {"K2 missing", R"({"K1":1})", defaults, true},
        {"K1 too large", R"({"K1":4294967296,"K2":1})", defaults, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new log for each case, so that the warning count starts from zero.
        engine::Log log;
        StoreKeys keys = Game::ReadStoreKeys(ChangedAssets({{"store.json", c.storeJson}}), log);
        EXPECT_EQ(keys.k1, c.expected.k1);
        EXPECT_EQ(keys.k2, c.expected.k2);
        EXPECT_EQ(log.TotalCount(engine::LogSeverity::Warning), c.warns ? 1u : 0u);
    }
}

TEST(GameTest, ConfiguredKeysPlaceTheStoredRecord) {
    auto storage = std::make_shared<platform::MemoryStorage>();
    Game game(storage, ChangedAssets({{"store.json", R"({"K1":11,"K2":22})"}}));
    // The header's place follows from the second key, so a record written with K2 = 22 must be
    // found under 22 and not under the default.
    EXPECT_TRUE(storage->HasKey(PlayerPrefsPro::HeaderKey(22)));
    EXPECT_FALSE(storage->HasKey(PlayerPrefsPro::HeaderKey(PlayerPrefsPro::kDefaultK2)));
}

TEST(GameTest, UnusableDefaultRecordIsFatal) {
    // Three ways for the default record to fail: no file, JSON that breaks off, and valid JSON
    // that has no floors to play on.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"missing", std::nullopt},
        {"unreadable", "{\"totalMoney\":"},
        {"not playable", R"({"floors":[]})"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        auto storage = std::make_shared<platform::MemoryStorage>();
        try {
            Game game(storage, ChangedAssets({{"GameData.json", text}}));
            ADD_FAILURE() << "booted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("GameData.json"), std::string::npos) << e.what();
        }
        // The failed boot must not have written a record, or the next boot would find one and take
        // it for a saved game.
        EXPECT_FALSE(storage->HasKey(PlayerPrefsPro::HeaderKey(PlayerPrefsPro::kDefaultK2)));
    }
}

TEST(GameTest, LogSinkSeesTheBootWarnings) {
    int warnings = 0;
    GameOptions options;
    // The sink goes in through the options because the warning comes while the constructor runs;
    // one attached afterwards would miss it. The comparison adds 1 for a warning and 0 for other
    // lines.
    options.logSink = [&](const engine::LogLine& line) { warnings += line.severity == engine::LogSeverity::Warning; };
    Game game(std::make_shared<platform::MemoryStorage>(), ChangedAssets({{"store.json", std::nullopt}}), options);
    EXPECT_EQ(warnings, 1);
}

/// What a greedy player's game leaves behind: the status line, the record, the events handed out
/// (their identifiers left out: those come from the system's random source).
struct Played {
    std::string status;
    std::string record;
    size_t events = 0;
    std::vector<std::string> warnings;
};

// Plays the given number of frames and collects the results. The game and the bot both get seed 7
// on each call, so two calls with the same frame count differ only in the unobserved flag.
Played PlayGreedily(bool unobserved, int frames) {
    Played played;
    auto events = std::make_shared<platform::MemoryEventLog>();
    GameOptions options;
    options.seed = 7;
    options.unobserved = unobserved;
    options.logSink = [&](const engine::LogLine& line) { played.warnings.push_back(line.text); };
    options.logSinkLeast = engine::LogSeverity::Warning;
    options.installServices = [&](engine::Runtime& rt) {
        rt.SetService<platform::Reachability>(std::make_shared<platform::ScriptedReachability>());
        StandInChoices choices;
        choices.consentMode = "required";
        InstallStandIns(rt, ShippedAssets(), events, choices);
    };
    Game game(std::make_shared<platform::MemoryStorage>(), ShippedAssets(), options);
    std::unique_ptr<Bot> bot = Bot::Make("greedy", 7);
    for (int i = 0; i < frames; i++) {
        // The bot acts before the step, so its input is part of the same frame.
        bot->Act(game.runtime());
        game.Step(kDt);
    }
    // Wall time is passed as 0 because real time would differ between the two runs. The erase that
    // follows cuts from the save keys to the end of the line, and it would throw out_of_range if
    // "saveErrors" were not there.
    played.status = StatusLine::Standard().Render(game, 0);
    // The save keys report the store's writes, which an unobserved game never makes.
    played.status.erase(played.status.find(R"(,"saveErrors":)"));
    played.record = engine::json::ToJson(game.data());
    played.events = events->Lines().size();
    return played;
}

TEST(GameTest, AnUnobservedGamePlaysTheSameGameAndStoresNothing) {
    // Long enough for purchases, a merge, ads and the autosave to have run many times.
    constexpr int kFrames = 240 * 60;
    // 240 * 60 frames of 1/60 s are 14400 steps, or four minutes of game time.
    Played watched = PlayGreedily(false, kFrames);
    Played unobserved = PlayGreedily(true, kFrames);
    EXPECT_EQ(unobserved.status, watched.status);
    EXPECT_EQ(unobserved.record, watched.record);
    EXPECT_EQ(unobserved.events, watched.events);
    EXPECT_EQ(unobserved.warnings, watched.warnings);
    // Makes sure the merge count is in the compared part of the line and was not cut off with the
    // save keys.
    EXPECT_NE(watched.status.find(R"("merges":)"), std::string::npos);

    auto storage = std::make_shared<platform::MemoryStorage>();
    GameOptions options;
    options.unobserved = true;
    Game game(storage, ShippedAssets(), options);
    for (int i = 0; i < 60; i++) game.Step(kDt);
    // The bank keeps the values; the device storage sees no record, and the log keeps no lines.
    EXPECT_TRUE(PlayerPrefsPro::HasKey("GameData"));
    EXPECT_FALSE(storage->HasKey(PlayerPrefsPro::HeaderKey(PlayerPrefsPro::kDefaultK2)));
    EXPECT_TRUE(game.runtime().log().Lines().empty());
}

TEST(StatusLineTest, StandardFieldsInOrderAndAddedFieldsAfterThem) {
    Game game(std::make_shared<platform::MemoryStorage>(), ShippedAssets());
    // 90 steps of 1/60 s give the 1.5 game seconds expected below, and the first of them moves the
    // game to scene 1.
    for (int i = 0; i < 90; i++) game.Step(kDt);
    // Set after the last step, so that nothing earned during play can change the amount.
    game.data().TotalMoney(12.5f);
    StatusLine line = StatusLine::Standard();
    // The line grows with the game; its first fields and the order of added ones stay put.
    std::string standard = line.Render(game, 0.25);
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // prefix test.
    EXPECT_EQ(standard.rfind(R"({"frames":90,"gameSeconds":1.5,"wallSeconds":0.25,"money":12.5,"scene":1,)", 0), 0u)
        << standard;
    line.Add("extra", [](const StatusContext& c) { return engine::json::Value::Integer(c.game.data().FloorCount); });
    std::string extended = line.Render(game, 0);
    // The expected ending, from the comma to the closing brace, is 11 characters long.
    EXPECT_EQ(extended.substr(extended.size() - 11), R"(,"extra":1})") << extended;
}

}  // namespace
}  // namespace app
