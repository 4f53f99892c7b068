#pragma once

#include <string>

namespace Tamber {

class GameData;

/// Writes the game record into the preference store and reads it back.
class SaveManager {
public:
    /// Stores the record's JSON under "GameData" and saves the store at once.
    static void SaveData(GameData& gameData);
    /// Overwrites the record from the saved text, or stores the record when there is none.
    /// A saved text that cannot be read, or that would leave the record unplayable, leaves the
    /// record as it was and is kept under "GameDataUnreadable" so it is not lost.
    static void LoadData(GameData& gameData);
    /// True when Unplayable() finds nothing.
    static bool IsPlayable(const GameData& gameData) { return Unplayable(gameData).empty(); }
    /// Why play cannot run on the record, or an empty text: a list that play indexes is too
    /// short, or a count or index lies beyond what play can reach (a forged record with two
    /// billion jugglers would otherwise build them all at start-up).
    static std::string Unplayable(const GameData& gameData);
};

}  // namespace Tamber
