/*
 * Checks the game record: its clamping setters, the reset to a new game, the computed price tables
 * and the text it is saved as. Many tests start from Shipped, which parses the record in the
 * assets folder into a fresh GameData, so each may change its copy freely. The shipped asset is
 * under test as well: it must equal a reset record, and SetEconomy must reproduce its price
 * tables. Storage matters to just one test, which sets up its own Runtime for it.
 */
#include "game/state/GameData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/JsonRecord.h"
#include "engine/RuntimeApi.h"
#include "platform/MemoryStorage.h"
#include "store/PlayerPrefsPro.h"

namespace {

using Tamber::GameData;

// A file that cannot be opened gives an empty string here and no error; the check on parsing
// belongs to Shipped.
std::string ShippedText() {
    std::ifstream in(TAMBER_SOURCE_DIR "/assets/GameData.json");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A parse error is reported with its message but does not end the calling test, which goes on with
// whatever the record holds by then.
GameData Shipped() {
    GameData data;
    std::string error;
    EXPECT_TRUE(engine::json::Overwrite(ShippedText(), data, &error)) << error;
    return data;
}

// Money has a floor of 0 and no upper limit among these cases, ball speed is held between 1 and
// 1.7, and the style index is limited only from above: 6 becomes 5, but -1 is stored as it is.
TEST(GameDataTest, PropertiesClampWhatTheyStore) {
    struct Case {
        float set, stored;
    };
    const Case money[] = {{-5, 0}, {12.5f, 12.5f}, {0, 0}, {-0.0f, 0}};
    const Case speed[] = {{0.4f, 1}, {1, 1}, {1.7f, 1.7f}, {2.3f, 1.7f}, {1.35f, 1.35f}, {-3, 1}};
    GameData d;
    for (const Case& c : money) {
        d.TotalMoney(c.set);
        EXPECT_EQ(d.TotalMoney(), c.stored) << c.set;
        // Negative zero compares equal to 0, so the line above cannot tell them apart. The sign
        // bit can, and it must be clear after -0.0 is stored.
        EXPECT_FALSE(std::signbit(d.totalMoney)) << c.set;
    }
    for (const Case& c : speed) {
        d.BallSpeed(c.set);
        EXPECT_EQ(d.BallSpeed(), c.stored) << c.set;
    }
    const int32_t style[][2] = {{6, 5}, {5, 5}, {3, 3}, {-1, -1}};
    for (const auto& c : style) {
        d.StyleIndex(c[0]);
        EXPECT_EQ(d.StyleIndex(), c[1]) << c[0];
    }
}

TEST(GameDataTest, ResetListZeroesEveryElementAndKeepsTheLength) {
    std::vector<int32_t> counts = {3, 1, 4};
    std::vector<bool> bools = {true, false, true, true};
    GameData::ResetList(counts);
    // The same call has to work for vector<bool>, whose elements are packed bits reached through
    // proxy objects instead of plain references.
    GameData::ResetList(bools);
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(bools, (std::vector<bool>(4, false)));
}

// Progress fields are first set to values a new game does not have, so a field that ResetData
// forgets shows up. The ball speed and the merge prices are changed too, but those must come
// through untouched.
TEST(GameDataTest, ResetDataStartsANewGameAndKeepsTheTables) {
    GameData d = Shipped();
    d.totalMoney = 500;
    d.LockFillAmount = d.BonusFillAmount = 0.5f;
    d.IncomeIndex = d.AddedJuggleCounter = d.MergeIndex = d.AddKickStyleIndex = 4;
    d.BallTypeEnum = Tamber::BallType::Tiger;
    d.skinWatermelon = d.skinTiger = d.skinSmiley = d.skinWhell = true;
    d.styleIndex = 3;
    d.FloorCount = d.FloorIndex = 7;
    d.JuggleTypeBools.assign(5, true);
    for (auto& f : d.floors) {
        f.JuggleTypeCounts = {4, 3, 2, 1, 1};
        f.AddJuggleIndex = 9;
    }
    d.ballSpeed = 1.4f;
    d.CostMerge[0] = 123;
    const std::vector<float> costMerge = d.CostMerge;

    d.ResetData();
    EXPECT_EQ(d.totalMoney, 0);
    EXPECT_EQ(d.LockFillAmount, 0);
    EXPECT_EQ(d.BonusFillAmount, 0);
    // All four were set to 4, so a single one left out of the reset would make the sum 4.
    EXPECT_EQ(d.IncomeIndex + d.AddedJuggleCounter + d.MergeIndex + d.AddKickStyleIndex, 0);
    EXPECT_EQ(d.BallTypeEnum, Tamber::BallType::NormalBall);
    EXPECT_FALSE(d.skinWatermelon || d.skinTiger || d.skinSmiley || d.skinWhell);
    EXPECT_EQ(d.styleIndex, 1);
    EXPECT_EQ(d.FloorCount, 1);
    EXPECT_EQ(d.FloorIndex, 1);
    EXPECT_EQ(d.JuggleTypeBools, std::vector<bool>(5, false));
    ASSERT_EQ(d.floors.size(), 21u);
    for (size_t i = 0; i < d.floors.size(); i++) {
        // Floor 0 is reset like the others, although SetDefaultFloorJuggles passes over it.
        EXPECT_EQ(d.floors[i].JuggleTypeCounts, (std::vector<int32_t>{1, 0, 0, 0, 0})) << "floor " << i;
        EXPECT_EQ(d.floors[i].AddJuggleIndex, 0) << "floor " << i;
    }
    EXPECT_EQ(d.ballSpeed, 1.4f);
    EXPECT_EQ(d.CostMerge, costMerge);
}

TEST(GameDataTest, FullSourceGrantsTenThousand) {
    GameData d;
    // Starting from 3 shows that the amount is set and not added, which would give 10003.
    d.totalMoney = 3;
    d.FullSource();
    EXPECT_EQ(d.totalMoney, 10000);
}

// SetEconomy computes only the later entries of a price list from the earlier ones and never
// changes its length. With 16 income prices, entry 13 is 1400, so the last two become 4472 and
// 7544. With 21 merge prices, entry 18 is 7, which gives 1019 and 2031. Floor prices keep entry 0,
// put 5000 in entry 1 and then add a third each time: about 6666.67, then 8888.89.
TEST(GameDataTest, SetEconomyFillsTheTailsFromTheHeads) {
    struct Case {
        const char* what;
        // A pointer to member lets one loop run the same check on three different lists of the
        // record.
        std::vector<float> GameData::*list;
        std::vector<float> before, after;
    };
    std::vector<float> income(14);
    for (size_t i = 0; i < income.size(); i++) income[i] = float(100 * (i + 1));
    std::vector<float> income16 = income;
    income16.insert(income16.end(), {0, 0});
    std::vector<float> income16After = income;
    income16After.insert(income16After.end(), {1400 + 3072, 1400 + 6144});
    std::vector<float> merge(19, 7);
    std::vector<float> merge21 = merge;
    merge21.insert(merge21.end(), {0, 0});
    std::vector<float> merge21After = merge;
    merge21After.insert(merge21After.end(), {7 + 1012, 7 + 2024});
    const Case cases[] = {
        {"CostIncome of 14", &GameData::CostIncome, income, income},
        {"CostIncome of 16", &GameData::CostIncome, income16, income16After},
        {"CostIncome empty", &GameData::CostIncome, {}, {}},
        {"CostMerge of 19", &GameData::CostMerge, merge, merge},
        {"CostMerge of 21", &GameData::CostMerge, merge21, merge21After},
        {"CostNewFloor of 1", &GameData::CostNewFloor, {800}, {800}},
        {"CostNewFloor of 3", &GameData::CostNewFloor, {800, 0, 0}, {800, 5000, 5000 + 5000.0f / 3}},
        {"CostNewFloor of 4", &GameData::CostNewFloor, {800, 0, 0, 0},
         {800, 5000, 5000 + 5000.0f / 3, (5000 + 5000.0f / 3) + (5000 + 5000.0f / 3) / 3}},
    };
    for (const Case& c : cases) {
        GameData d = Shipped();
        // Only the list under test is swapped; the rest stays as shipped, so the floors that
        // SetEconomy writes to exist.
        d.*c.list = c.before;
        d.SetEconomy();
        EXPECT_EQ(d.*c.list, c.after) << c.what;
    }

    // These prices are built from the first entry on, so old contents do not matter and only the
    // length does. The steps between them are 10, 45, 54, 63, 72 and 81: from the second step on,
    // each is 9 larger than the one before.
    const std::vector<float> juggle[][2] = {
        {{}, {}},
        {{9}, {3}},
        {{0, 0, 0, 0, 0, 0}, {3, 13, 58, 112, 175, 247}},
        {{1, 2, 3, 4, 5, 6, 7}, {3, 13, 58, 112, 175, 247, 328}},
    };
    for (const auto& c : juggle) {
        GameData d = Shipped();
        d.floors[1].CostAddJuggle = c[0];
        d.floors[2].CostAddJuggle = {1, 1, 1};
        d.SetEconomy();
        EXPECT_EQ(d.floors[1].CostAddJuggle, c[1]) << c[0].size() << " entries";
        EXPECT_EQ(d.floors[2].CostAddJuggle, (std::vector<float>{1, 1, 1})) << "only floor 1 is built";
    }
}

TEST(GameDataTest, SetDefaultFloorJugglesWritesTheRosters) {
    GameData d = Shipped();
    // Nines appear in none of the rosters checked below, so they reveal a write to floor 0.
    d.floors[0].JuggleTypeCounts = {9, 9, 9, 9, 9};
    d.SetDefaultFloorJuggles();
    EXPECT_EQ(d.floors[0].JuggleTypeCounts, (std::vector<int32_t>{9, 9, 9, 9, 9})) << "floor 0 is not a floor";
    EXPECT_EQ(d.floors[1].JuggleTypeCounts, (std::vector<int32_t>{1, 0, 0, 0, 0}));
    EXPECT_EQ(d.floors[2].JuggleTypeCounts, (std::vector<int32_t>{18, 2, 2, 1, 1}));
    EXPECT_EQ(d.floors[10].JuggleTypeCounts, (std::vector<int32_t>{5, 1, 1, 0, 1}));
    EXPECT_EQ(d.floors[20].JuggleTypeCounts, (std::vector<int32_t>{8, 2, 2, 3, 4}));
}

TEST(GameDataTest, ClearPlayerPrefsWipesTheStore) {
    // PlayerPrefsPro works on the current runtime, so one with its own storage is needed before
    // the first call.
    engine::Runtime runtime;
    auto storage = std::make_shared<platform::MemoryStorage>();
    runtime.SetService<platform::KeyValueStorage>(storage);
    PlayerPrefsPro::SetString("GameData", "{}");
    PlayerPrefsPro::Save();
    // This key goes straight to the storage, past PlayerPrefsPro. It must vanish too, because the
    // wipe covers the whole storage and not just the entries of PlayerPrefsPro.
    storage->SetString(u"UserID", u"u");
    GameData().ClearPlayerPrefs();
    EXPECT_FALSE(PlayerPrefsPro::HasKey("GameData"));
    EXPECT_TRUE(storage->Keys().empty());
}

// --- the saved text ---------------------------------------------------------------------------

TEST(GameDataTest, ShippedRecordIsANewGameWithFullLists) {
    GameData shipped = Shipped();
    GameData reset = shipped;
    reset.ResetData();
    // Comparing the two texts covers the saved fields in one go, so a shipped value that ResetData
    // would change is noticed whichever field it is in.
    EXPECT_EQ(engine::json::ToJson(reset), engine::json::ToJson(shipped)) << "progress fields of a fresh start";
    EXPECT_EQ(shipped.BallEarnAmounts.size(), 5u);
    EXPECT_EQ(shipped.JuggleTypeBools.size(), 5u);
    ASSERT_EQ(shipped.floors.size(), 21u);
    for (const auto& f : shipped.floors) EXPECT_EQ(f.JuggleTypeCounts.size(), 5u);
    EXPECT_GE(shipped.CostNewFloor.size(), 20u) << "a price for every floor that can be bought";
    EXPECT_FALSE(shipped.floors[1].CostAddJuggle.empty());
}

TEST(GameDataTest, ShippedTablesAreTheOnesSetEconomyBuilds) {
    GameData shipped = Shipped();
    GameData built = shipped;
    // The built prices must equal the shipped ones exactly, without tolerance, so whoever changes
    // a formula has to update the asset with it, and the other way round.
    built.SetEconomy();
    EXPECT_EQ(built.CostIncome, shipped.CostIncome);
    EXPECT_EQ(built.CostMerge, shipped.CostMerge);
    EXPECT_EQ(built.CostNewFloor, shipped.CostNewFloor);
    EXPECT_EQ(built.floors[1].CostAddJuggle, shipped.floors[1].CostAddJuggle);
}

TEST(GameDataTest, SavedTextIsCompactWithKeysInDeclarationOrder) {
    GameData d = Shipped();
    std::string text = engine::json::ToJson(d);
    EXPECT_EQ(text.find_first_of(" \n\t"), std::string::npos);
    const char* keys[] = {"totalMoney", "ballSpeed", "styleIndex", "FloorCount", "FloorIndex", "MergeIndex",
                          "AddKickStyleIndex", "IncomeIndex", "AddedJuggleCounter", "NewPatternCooldown",
                          "IncomeEarnMultiplier", "LockFillAmount", "BonusFillAmount", "BallEarnAmounts",
                          "IncomeEarnAmount", "JuggleTypeBools", "CostMerge", "CostAddKickStyle", "CostIncome",
                          "CostNewFloor", "BallTypeEnum", "skinWatermelon", "skinTiger", "skinSmiley", "skinWhell",
                          "floors", "JuggleTypeCounts", "CostAddJuggle", "AddJuggleIndex"};
    size_t at = 0;
    for (const char* key : keys) {
        // The search starts from the previous key, so a key in the wrong place is not found.
        // Quotes and colon are part of the pattern, which keeps a name from matching inside a
        // longer one. The last three keys sit inside the first floor.
        size_t next = text.find("\"" + std::string(key) + "\":", at);
        ASSERT_NE(next, std::string::npos) << key << " missing or out of order";
        at = next;
    }
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(text.rfind("{\"totalMoney\":", 0), 0u);
}

TEST(GameDataTest, SavedTextOverwritesOnlyTheFieldsItNames) {
    const GameData shipped = Shipped();
    GameData d = shipped;
    ASSERT_TRUE(engine::json::Overwrite(
        R"({"totalMoney":42.5,"CostMerge":[1,2,3],"floors":[{"AddJuggleIndex":2}],"unknownKey":[true],"BallTypeEnum":3})",
        d));
    EXPECT_EQ(d.totalMoney, 42.5f);
    EXPECT_EQ(d.CostMerge, (std::vector<float>{1, 2, 3})) << "a list replaces the whole list";
    EXPECT_EQ(d.BallTypeEnum, Tamber::BallType::Smiley);
    // The text names one floor, so the 21 shipped ones shrink to one; list elements are not merged
    // by position.
    ASSERT_EQ(d.floors.size(), 1u);
    EXPECT_EQ(d.floors[0].AddJuggleIndex, 2);
    EXPECT_TRUE(d.floors[0].JuggleTypeCounts.empty()) << "a new list element starts empty";
    EXPECT_EQ(d.IncomeEarnAmount, shipped.IncomeEarnAmount) << "a key the text lacks keeps its value";
    EXPECT_EQ(d.ballSpeed, shipped.ballSpeed);
    EXPECT_EQ(d.CostIncome, shipped.CostIncome);
}

}  // namespace
