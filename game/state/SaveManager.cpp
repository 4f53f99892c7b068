#include "game/state/SaveManager.h"

#include <cstdint>
#include <string>

#include "engine/JsonRecord.h"
#include "engine/Runtime.h"
#include "game/state/GameData.h"
#include "store/PlayerPrefsPro.h"

namespace Tamber {

/// The record's JSON as the last save wrote it, field by field: an autosave formats only the
/// fields that changed since (most saves, the money alone).
struct SavedRecordTexts {
    engine::json::FieldTexts<GameData> texts;
};

namespace {
constexpr const char* kKey = "GameData";
constexpr const char* kUnreadableKey = "GameDataUnreadable";
constexpr size_t kFloorEntries = 21;  // floor numbers 0 to 20
}  // namespace

void SaveManager::SaveData(GameData& gameData) {
    PlayerPrefsPro::SetString(kKey,
                              engine::Runtime::Current()->Global<SavedRecordTexts>().texts.Update(gameData));
    PlayerPrefsPro::Save();
}

void SaveManager::LoadData(GameData& gameData) {
    if (!PlayerPrefsPro::HasKey(kKey)) {
        SaveData(gameData);
        return;
    }
    std::string text = PlayerPrefsPro::GetString(kKey);
    GameData loaded = gameData;
    std::string error;
    bool ok = engine::json::Overwrite(text, loaded, &error);
    if (ok) {
        error = Unplayable(loaded);
        ok = error.empty();
    }
    if (ok) {
        gameData = std::move(loaded);
        return;
    }
    engine::Runtime::Current()->log().Warning("GameData: saved text unusable (" + error +
                                              "); starting from the record as it was");
    if (!text.empty()) {
        PlayerPrefsPro::SetString(kUnreadableKey, text);
        PlayerPrefsPro::Save();
    }
}

namespace {

// The roster's ceiling is 24 jugglers; a rewarded juggler granted while the last one is bought
// can land past it, so a floor may hold up to twice that before the record counts as forged.
constexpr int64_t kMaxJugglesPerFloor = 2 * 24;
constexpr int32_t kTopFloor = 20;
constexpr int32_t kMaxStyleIndex = 5;

// Price indices only rise, and a price read past its list takes the last entry, so any index
// of 0 or more is one play can hold (a saved text may carry lists of other lengths).
constexpr int64_t kMaxIndex = INT32_MAX;

bool Within(int64_t value, int64_t low, int64_t high) { return value >= low && value <= high; }

std::string UnreachableFloor(const Floors& f, size_t number) {
    int64_t total = 0;
    for (size_t level = 0; level < f.JuggleTypeCounts.size(); level++) {
        int32_t count = f.JuggleTypeCounts[level];
        if (count < 0) return "floor " + std::to_string(number) + " has a negative juggler count";
        // Jugglers of a level past the top one would index the per-level tables out of range.
        if (count > 0 && level >= static_cast<size_t>(kJuggleTypeCount))
            return "floor " + std::to_string(number) + " has jugglers of level " + std::to_string(level);
        total += count;
    }
    if (total > kMaxJugglesPerFloor)
        return "floor " + std::to_string(number) + " has " + std::to_string(total) + " jugglers";
    if (!Within(f.AddJuggleIndex, 0, kMaxIndex))
        return "floor " + std::to_string(number) + " has AddJuggleIndex " + std::to_string(f.AddJuggleIndex);
    return {};
}

}  // namespace

std::string SaveManager::Unplayable(const GameData& d) {
    auto levels = static_cast<size_t>(kJuggleTypeCount);
    if (d.BallEarnAmounts.size() < levels || d.JuggleTypeBools.size() < levels) return "lists too short for play";
    if (d.CostMerge.empty() || d.CostAddKickStyle.empty() || d.CostIncome.empty() || d.CostNewFloor.empty())
        return "lists too short for play";
    if (d.floors.size() < kFloorEntries || d.floors[1].CostAddJuggle.empty()) return "lists too short for play";
    for (const Floors& f : d.floors)
        if (f.JuggleTypeCounts.size() < levels) return "lists too short for play";

    struct Range {
        const char* name;
        int64_t value, low, high;
    };
    const Range ranges[] = {
        {"styleIndex", d.styleIndex, 1, kMaxStyleIndex},
        {"FloorCount", d.FloorCount, 1, kTopFloor},
        {"FloorIndex", d.FloorIndex, 1, kTopFloor},
        {"MergeIndex", d.MergeIndex, 0, kMaxIndex},
        {"IncomeIndex", d.IncomeIndex, 0, kMaxIndex},
        {"AddKickStyleIndex", d.AddKickStyleIndex, 0, kMaxIndex},
        {"AddedJuggleCounter", d.AddedJuggleCounter, 0, kMaxIndex},
        {"BallTypeEnum", static_cast<int64_t>(d.BallTypeEnum), 0, static_cast<int64_t>(BallType::Whell)},
    };
    for (const Range& r : ranges)
        if (!Within(r.value, r.low, r.high)) return std::string(r.name) + " " + std::to_string(r.value) + " is out of play's reach";
    for (size_t i = 0; i < d.floors.size(); i++) {
        std::string why = UnreachableFloor(d.floors[i], i);
        if (!why.empty()) return why + ", beyond play's reach";
    }
    return {};
}

}  // namespace Tamber
