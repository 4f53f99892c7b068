/*
 * Checks that the game record survives being saved and loaded, and that a stored text which cannot
 * be used never damages the record in memory. The fixture keeps one MemoryStorage while it
 * replaces the Runtime, so a test can save, restart as a new process and load again. The long
 * random test compares the stored strings after many incremental saves with those of a single
 * write into an empty storage. The last test covers SaveManager::Unplayable, the check on values
 * that parse but cannot belong to a game.
 */
#include "game/state/SaveManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/JsonRecord.h"
#include "engine/Runtime.h"
#include "game/state/GameData.h"
#include "game/state/LoadManager.h"
#include "platform/MemoryStorage.h"
#include "store/PlayerPrefsPro.h"

namespace {

using engine::LogSeverity;
using Tamber::GameData;
using Tamber::SaveManager;

// Each call parses the asset again, so callers get independent records. A parse error is reported
// but does not end the calling test.
GameData Shipped() {
    std::ifstream in(TAMBER_SOURCE_DIR "/assets/GameData.json");
    std::stringstream text;
    text << in.rdbuf();
    GameData data;
    std::string error;
    EXPECT_TRUE(engine::json::Overwrite(text.str(), data, &error)) << error;
    return data;
}

template <class T>
void ExpectSameList(const std::vector<T>& got, const std::vector<T>& want, const char* name) {
    // Different lengths end this function before the loop can read past the shorter list. Only
    // this function returns; the caller goes on to compare the remaining fields.
    ASSERT_EQ(got.size(), want.size()) << name << " length";
    for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], want[i]) << name << "[" << i << "]";
}

// Fields are compared one by one so that a failure names the field. A field added to GameData is
// not checked by the tests here until it is listed below as well. Floats must match exactly, which
// is the point after a trip through text.
void ExpectSameRecord(const GameData& got, const GameData& want) {
#define SAME(field) EXPECT_EQ(got.field, want.field) << #field
#define SAME_LIST(field) ExpectSameList(got.field, want.field, #field)
    SAME(totalMoney);
    SAME(ballSpeed);
    SAME(styleIndex);
    SAME(FloorCount);
    SAME(FloorIndex);
    SAME(MergeIndex);
    SAME(AddKickStyleIndex);
    SAME(IncomeIndex);
    SAME(AddedJuggleCounter);
    SAME(NewPatternCooldown);
    SAME(IncomeEarnMultiplier);
    SAME(LockFillAmount);
    SAME(BonusFillAmount);
    SAME_LIST(BallEarnAmounts);
    SAME_LIST(IncomeEarnAmount);
    SAME_LIST(JuggleTypeBools);
    SAME_LIST(CostMerge);
    SAME_LIST(CostAddKickStyle);
    SAME_LIST(CostIncome);
    SAME_LIST(CostNewFloor);
    SAME(BallTypeEnum);
    SAME(skinWatermelon);
    SAME(skinTiger);
    SAME(skinSmiley);
    SAME(skinWhell);
    // The loop indexes both records by the length of one, so unequal lengths have to end the
    // comparison here.
    ASSERT_EQ(got.floors.size(), want.floors.size()) << "floors length";
    for (size_t i = 0; i < got.floors.size(); i++) {
        SCOPED_TRACE("floor " + std::to_string(i));
        SAME_LIST(floors[i].JuggleTypeCounts);
        SAME_LIST(floors[i].CostAddJuggle);
        SAME(floors[i].AddJuggleIndex);
    }
#undef SAME
#undef SAME_LIST
}

/// A record in which every field differs from the shipped one, lists of other lengths included.
GameData Played() {
    GameData d = Shipped();
    // This value and the next use up the precision of a float, so a text with too few digits would
    // not give them back.
    d.totalMoney = 123456.789f;
    d.ballSpeed = 1.3333334f;
    d.styleIndex = 4;
    d.FloorCount = 12;
    d.FloorIndex = 13;
    d.MergeIndex = 17;
    d.AddKickStyleIndex = 3;
    d.IncomeIndex = 9;
    d.AddedJuggleCounter = 250;
    d.NewPatternCooldown = 17.5f;
    d.IncomeEarnMultiplier = 0.15f;
    d.LockFillAmount = 0.1f;
    d.BonusFillAmount = 0.99f;
    d.BallEarnAmounts = {2, 6, 18, 54, 162, 486};
    // A very small number next to a plain one, in a list of only two entries, tests both the
    // writing of exponents and the replacing of list lengths.
    d.IncomeEarnAmount = {1e-7f, 3};
    d.JuggleTypeBools = {true, false, true, false, true};
    d.CostMerge = {100, 200, 300};
    d.CostAddKickStyle = {1000.5f, 2000, 3000, 4000, 5000, 6000};
    d.CostIncome = {7, 8};
    d.CostNewFloor.push_back(1e9f);
    d.BallTypeEnum = Tamber::BallType::Whell;
    d.skinWatermelon = true;
    d.skinTiger = false;
    d.skinSmiley = true;
    d.skinWhell = true;
    d.floors.emplace_back();
    // The loop below writes entries 0 and 4 of each floor, so the added floor needs its five
    // counts first.
    d.floors.back().JuggleTypeCounts = {0, 0, 0, 0, 0};
    for (size_t i = 0; i < d.floors.size(); i++) {
        d.floors[i].JuggleTypeCounts[0] = int32_t(i);
        d.floors[i].JuggleTypeCounts[4] = 2;
        d.floors[i].AddJuggleIndex = int32_t(i % 4);
        // List lengths run from 0 to 4 and then start over: floor 5 gets none, and floor 7 gets
        // two entries of 7.25.
        d.floors[i].CostAddJuggle.assign(i % 5, float(i) + 0.25f);
    }
    d.floors[1].CostAddJuggle = {3, 13, 58};
    return d;
}

class SaveManagerTest : public testing::Test {
protected:
    SaveManagerTest() { Start(); }

    /// A new process on the same device storage: what was not flushed is gone.
    void Restart() {
        // Drops what was written but not flushed, so whatever a test reads after this really had
        // reached the storage.
        storage->SimulateCrash();
        Start();
    }
    void Start() {
        // The old runtime goes first. Assigning the new one directly would construct it while the
        // old one still existed and tear the old one down afterwards.
        runtime.reset();
        runtime = std::make_unique<engine::Runtime>();
        runtime->SetService<platform::KeyValueStorage>(storage);
    }
    // Puts a text in place as if an earlier process had saved it. The restart makes the following
    // LoadData read it from the storage and not from values still held in memory.
    void StoreText(const std::string& text) {
        PlayerPrefsPro::SetString("GameData", text);
        PlayerPrefsPro::Save();
        Restart();
    }

    // Outlives each runtime and is shared with it. It is initialised before the constructor body
    // runs, which matters because Start hands it over at once.
    std::shared_ptr<platform::MemoryStorage> storage = std::make_shared<platform::MemoryStorage>();
    std::unique_ptr<engine::Runtime> runtime;
};

TEST_F(SaveManagerTest, FirstRunSavesTheDefaultRecordAtOnce) {
    GameData d = Shipped();
    SaveManager::LoadData(d);
    EXPECT_EQ(storage->FlushCount(), 1);
    ExpectSameRecord(d, Shipped());

    Restart();
    // Starting from a record full of other values proves that the shipped ones come from the store
    // and were not simply left in place.
    GameData other = Played();
    SaveManager::LoadData(other);
    ExpectSameRecord(other, Shipped());
    // The storage object is the same across the restart, so its count goes on; still 1 means the
    // second start did not flush.
    EXPECT_EQ(storage->FlushCount(), 1) << "a start with a save writes nothing";
    EXPECT_TRUE(runtime->log().Lines().empty());
}

TEST_F(SaveManagerTest, SaveThenLoadReproducesEveryField) {
    const GameData played = Played();
    GameData d = played;
    SaveManager::SaveData(d);
    // The stored text is exactly what ToJson makes of the record, so SaveManager adds nothing of
    // its own to it.
    EXPECT_EQ(PlayerPrefsPro::GetString("GameData"), engine::json::ToJson(played));

    Restart();
    GameData loaded = Shipped();
    SaveManager::LoadData(loaded);
    ExpectSameRecord(loaded, played);
    EXPECT_EQ(engine::json::ToJson(loaded), engine::json::ToJson(played));
    EXPECT_TRUE(runtime->log().Lines().empty());
}

TEST_F(SaveManagerTest, PartialTextChangesOnlyItsFields) {
    StoreText(R"({"totalMoney":99.5,"MergeIndex":3,"CostMerge":[5,6,7],"somethingElse":1})");
    GameData d = Shipped();
    SaveManager::LoadData(d);
    // Only the three known keys are carried over to the expected record; the unknown one must be
    // passed over without spoiling the load.
    GameData want = Shipped();
    want.totalMoney = 99.5f;
    want.MergeIndex = 3;
    want.CostMerge = {5, 6, 7};
    ExpectSameRecord(d, want);
}

// The first five texts fail as JSON or by type; the last three parse but leave a list too short to
// play with. In each case the record must stay exactly as it was, including fields named before
// the fault: "cut short" gives totalMoney 12 first, and that 12 must not remain.
TEST_F(SaveManagerTest, UnusableTextLeavesTheRecordAndIsKeptAside) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"cut short", R"({"totalMoney":12,"floors":[)"},
        {"not JSON", "GameData"},
        {"wrong type", R"({"totalMoney":"lots"})"},
        {"wrong type deep inside", R"({"floors":[{"AddJuggleIndex":1.5}]})"},
        {"not an object", "[1,2,3]"},
        {"no floors", R"({"totalMoney":5,"floors":[]})"},
        {"too few earn amounts", R"({"BallEarnAmounts":[1,3]})"},
        {"no floor prices", R"({"CostNewFloor":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets an empty storage, so a text set aside by the case before cannot make this
        // one pass.
        storage = std::make_shared<platform::MemoryStorage>();
        Start();
        StoreText(c.text);
        const GameData before = Played();
        GameData d = before;
        SaveManager::LoadData(d);
        ExpectSameRecord(d, before);
        EXPECT_TRUE(runtime->log().Contains(LogSeverity::Warning, "GameData"));

        Restart();  // the text was set aside durably
        EXPECT_EQ(PlayerPrefsPro::GetString("GameDataUnreadable"), c.text);
        // Setting the text aside copies it; the original entry stays where it was.
        EXPECT_EQ(PlayerPrefsPro::GetString("GameData"), c.text);
    }
}

TEST_F(SaveManagerTest, LoaderRestoresTheRecordBeforeTheGameSceneOpens) {
    GameData d = Played();
    bool savedBeforeGameScene = false;
    // The loader receives the record by pointer, so d has to live until the scenes have run.
    runtime->RegisterScene(0, "Loading", [&d](engine::Runtime& rt) {
        rt.CreateObject("Loader").AddComponent<Tamber::LoadManager>().data = &d;
    });
    runtime->RegisterScene(1, "Game", [&](engine::Runtime&) {
        // Runs while scene 1 is being built and asks the storage whether the header of the save is
        // already there. A loader that opened the game first and saved afterwards would leave this
        // false.
        savedBeforeGameScene = storage->FindCommitted(PlayerPrefsPro::HeaderKey(PlayerPrefsPro::kDefaultK2));
    });
    runtime->LoadSceneNow(0);
    EXPECT_EQ(runtime->activeSceneBuildIndex(), 0);
    // Loading scene 0 does not move on by itself; the loader does its work within this step and
    // then opens scene 1.
    runtime->Step(0.1f);
    EXPECT_EQ(runtime->activeSceneBuildIndex(), 1);
    EXPECT_TRUE(savedBeforeGameScene);

    // The storage was empty at first, so the loader took the record it was given as the default
    // and saved it; a new process must find exactly that.
    Restart();
    GameData again = Shipped();
    SaveManager::LoadData(again);
    ExpectSameRecord(again, Played());
}

/// Every stored string of a save: the header and the chunks.
std::vector<std::u16string> StoredRecord(platform::MemoryStorage& storage) {
    std::vector<std::u16string> stored{
        storage.GetString(PlayerPrefsPro::HeaderKey(PlayerPrefsPro::kDefaultK2))};
    // Chunks are numbered from 0 without gaps, so the first missing number ends the save. The
    // strings are collected as stored, which makes the later comparison one of exact contents.
    for (int n = 0; storage.HasKey(PlayerPrefsPro::ChunkKey(n, PlayerPrefsPro::kDefaultK1)); n++)
        stored.push_back(storage.GetString(PlayerPrefsPro::ChunkKey(n, PlayerPrefsPro::kDefaultK1)));
    return stored;
}

TEST_F(SaveManagerTest, ALongRunOfChangesAndSavesStoresWhatAWriteFromScratchStores) {
    // Saves keep the record's text field by field; whatever changed between two saves, the
    // bytes stored must be those of a new process writing the same record and keys once.
    std::mt19937 random(24);
    auto uniform = [&random](float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(random);
    };
    auto index = [&random](size_t size) {
        // The list must not be empty, because size - 1 would wrap around to the largest size_t.
        return std::uniform_int_distribution<size_t>(0, size - 1)(random);
    };
    std::vector<std::pair<std::string, int32_t>> keys;  // other entries, in the order first written
    // Each entry makes one kind of change, and the random pick is even among them; the money
    // change is listed twice, so it comes up twice as often. Growing, shrinking and single-element
    // edits are all present because each alters a different part of the saved text.
    const std::vector<std::function<void(GameData&)>> changes = {
        [&](GameData& d) { d.totalMoney += uniform(0, 100); },
        [&](GameData& d) { d.totalMoney += uniform(0, 100); },
        [&](GameData& d) { d.BonusFillAmount = uniform(0, 1); },
        [&](GameData& d) { d.LockFillAmount = uniform(0, 1); },
        // Equal values of other bits are written otherwise; NaN is written as 0.
        [](GameData& d) { d.totalMoney = std::signbit(d.totalMoney) ? 0.0f : -0.0f; },
        [](GameData& d) {
            // NaN is unequal even to itself, so a save that looked for changes by comparing floats
            // would judge this field wrongly.
            d.ballSpeed = std::isnan(d.ballSpeed) ? 1.0f : std::numeric_limits<float>::quiet_NaN();
        },
        [&](GameData& d) { d.CostMerge[index(d.CostMerge.size())] = uniform(1, 1e7f); },
        [&](GameData& d) { d.CostIncome.push_back(uniform(1, 1e9f)); },
        [](GameData& d) {
            // One price is left in place, so the list never runs empty.
            if (d.CostIncome.size() > 1) d.CostIncome.pop_back();
        },
        [&](GameData& d) { d.floors[index(d.floors.size())].JuggleTypeCounts[index(5)]++; },
        [&](GameData& d) { d.floors[1].CostAddJuggle.push_back(uniform(1, 1e5f)); },
        [](GameData& d) { d.floors.size() > 21 ? d.floors.pop_back() : d.floors.push_back(d.floors[1]); },
        [&](GameData& d) { d.JuggleTypeBools[index(d.JuggleTypeBools.size())].flip(); },
        [&](GameData& d) {
            d.skinTiger = !d.skinTiger, d.BallTypeEnum = static_cast<Tamber::BallType>(index(5));
        },
        [](GameData& d) { d.IncomeIndex++, d.FloorCount = d.FloorCount % 20 + 1; },
        [&](GameData&) {
            std::string key = "Key" + std::to_string(index(6));
            const auto value = static_cast<int32_t>(index(1000));
            PlayerPrefsPro::SetInt(key, value);
            // A key written again keeps its place in the list and only takes the new value, so the
            // writes from scratch below follow the order in which the keys first appeared.
            auto known =
                std::find_if(keys.begin(), keys.end(), [&key](const auto& k) { return k.first == key; });
            if (known != keys.end())
                known->second = value;
            else
                keys.emplace_back(key, value);
        },
    };
    GameData d = Played();
    for (int step = 0; step < 400; step++) {
        SCOPED_TRACE("save " + std::to_string(step));
        // Between one and three changes go into each save, possibly to the same field.
        for (size_t n = index(3) + 1; n > 0; n--) changes[index(changes.size())](d);
        SaveManager::SaveData(d);
        const std::vector<std::u16string> stored = StoredRecord(*storage);

        auto fresh = std::make_shared<platform::MemoryStorage>();
        {
            // Becomes the current runtime on construction, so the PlayerPrefsPro calls in this
            // block go to the fresh storage. The block ends before the main runtime is selected
            // again.
            engine::Runtime scratch;
            scratch.SetService<platform::KeyValueStorage>(fresh);
            PlayerPrefsPro::SetString("GameData", engine::json::ToJson(d));
            for (const auto& [key, value] : keys) PlayerPrefsPro::SetInt(key, value);
            PlayerPrefsPro::Save();
        }
        // Without this the next SaveData and SetInt would not reach the runtime under test.
        runtime->MakeCurrent();
        // Ends the test at the first difference, since later saves build on the same stored state
        // and would only repeat it.
        ASSERT_EQ(stored, StoredRecord(*fresh));
        // True after saves 96, 193, 290 and 387. It comes right after a save, so the crash has
        // nothing unflushed to lose, and the next save must continue from stored strings alone.
        if (step % 97 == 96) Restart();  // a new process starts from the stored rows, nothing kept
    }
}

// Unplayable returns an empty string for a record that can be played, and otherwise a reason
// naming the field or floor and the bad value. The cases mark its limits: 20 + 5 = 25 jugglers on
// a floor pass while 40 + 9 = 49 do not, and a sixth level is refused only if its count is not
// zero. An index beyond the end of its price list is accepted, a negative one is not.
TEST_F(SaveManagerTest, CountsAndFieldsBeyondPlaysReachAreUnplayable) {
    struct Case {
        const char* what;
        std::function<void(GameData&)> forge;
        const char* why;  // empty: still playable
    };
    const Case cases[] = {
        {"two billion jugglers", [](GameData& d) { d.floors[1].JuggleTypeCounts[0] = 2000000000; }, "floor 1 has 2000000000 jugglers"},
        {"too many on a floor play never visits", [](GameData& d) { d.floors[7].JuggleTypeCounts = {40, 9, 0, 0, 0}; }, "floor 7 has 49 jugglers"},
        {"a roster at the ceiling with a late reward", [](GameData& d) { d.floors[1].JuggleTypeCounts = {20, 5, 0, 0, 0}; }, ""},
        {"a negative count", [](GameData& d) { d.floors[2].JuggleTypeCounts[3] = -1; }, "floor 2 has a negative juggler count"},
        {"jugglers of a sixth level", [](GameData& d) { d.floors[1].JuggleTypeCounts = {1, 0, 0, 0, 0, 1}; }, "floor 1 has jugglers of level 5"},
        {"an empty sixth level", [](GameData& d) { d.floors[1].JuggleTypeCounts = {1, 0, 0, 0, 0, 0}; }, ""},
        {"style 0", [](GameData& d) { d.styleIndex = 0; }, "styleIndex 0"},
        {"style 6", [](GameData& d) { d.styleIndex = 6; }, "styleIndex 6"},
        {"floor 21", [](GameData& d) { d.FloorCount = 21; }, "FloorCount 21"},
        {"no floor owned", [](GameData& d) { d.FloorIndex = 0; }, "FloorIndex 0"},
        {"a negative price index", [](GameData& d) { d.floors[1].AddJuggleIndex = -3; }, "floor 1 has AddJuggleIndex -3"},
        {"a negative merge index", [](GameData& d) { d.MergeIndex = -1; }, "MergeIndex -1"},
        {"an index past its list reads the last price", [](GameData& d) { d.IncomeIndex = 5000; }, ""},
        {"a sixth skin", [](GameData& d) { d.BallTypeEnum = static_cast<Tamber::BallType>(5); }, "BallTypeEnum 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a playable record and spoils one thing, so the reason returned can
        // only concern that.
        GameData d = Shipped();
        c.forge(d);
        std::string why = SaveManager::Unplayable(d);
        // An empty expectation needs its own comparison, because the prefix test below would
        // accept any reason for it.
        if (*c.why == 0) EXPECT_EQ(why, "");
        else EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    }

    // Loading one keeps the record as it was and the text aside.
    GameData forged = Shipped();
    forged.floors[1].JuggleTypeCounts[0] = 2000000000;
    // This text is sound JSON with the right types, so it is the check on values that must turn it
    // away during the load.
    StoreText(engine::json::ToJson(forged));
    GameData d = Shipped();
    SaveManager::LoadData(d);
    ExpectSameRecord(d, Shipped());
    EXPECT_EQ(PlayerPrefsPro::GetString("GameDataUnreadable"), engine::json::ToJson(forged));
}

}  // namespace
