/*
 * Keeps the game record in the preference store as JSON text. Loading parses into a copy and hands
 * it over only if the text is readable and its lists are long enough; otherwise the caller's
 * record stays as it was. With no stored record, the one passed in is saved as the first.
 */
#include "game/SaveManager.h"

#include "engine/JsonRecord.h"
#include "engine/Runtime.h"
#include "game/GameData.h"
#include "store/PlayerPrefsPro.h"

namespace Tamber {

namespace {
constexpr const char* kKey = "GameData";
constexpr const char* kUnreadableKey = "GameDataUnreadable";
constexpr size_t kFloorEntries = 21;  // floor numbers 0 to 20
}  // namespace

void SaveManager::SaveData(GameData& gameData) {
    PlayerPrefsPro::SetString(kKey, engine::json::ToJson(gameData));
    PlayerPrefsPro::Save();
}

void SaveManager::LoadData(GameData& gameData) {
    if (!PlayerPrefsPro::HasKey(kKey)) {
        SaveData(gameData);
        return;
    }
    std::string text = PlayerPrefsPro::GetString(kKey);
    // The copy starts from the caller's record and takes the parse, so a rejected text leaves no
    // half-read values in the original.
    GameData loaded = gameData;
    std::string error;
    bool ok = engine::json::Overwrite(text, loaded, &error);
    if (ok && !IsPlayable(loaded)) {
        ok = false;
        error = "lists too short for play";
    }
    if (ok) {
        gameData = std::move(loaded);
        return;
    }
    engine::Runtime::Current()->log().Warning("GameData: saved text unusable (" + error +
                                              "); starting from the record as it was");
    // Rejected text is kept under a second key, because the next SaveData overwrites the main one.
    if (!text.empty()) {
        PlayerPrefsPro::SetString(kUnreadableKey, text);
        PlayerPrefsPro::Save();
    }
}

bool SaveManager::IsPlayable(const GameData& d) {
    auto levels = static_cast<size_t>(kJuggleTypeCount);
    if (d.BallEarnAmounts.size() < levels || d.JuggleTypeBools.size() < levels) return false;
    if (d.CostMerge.empty() || d.CostAddKickStyle.empty() || d.CostIncome.empty() || d.CostNewFloor.empty())
        return false;
    if (d.floors.size() < kFloorEntries) return false;
    for (const Floors& f : d.floors)
        if (f.JuggleTypeCounts.size() < levels) return false;
    // Index 1 exists here, since the size check above demands 21 entries.
    return !d.floors[1].CostAddJuggle.empty();
}

}  // namespace Tamber
