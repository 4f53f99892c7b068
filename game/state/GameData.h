#pragma once

#include <cstdint>
#include <vector>

#include "engine/JsonRecord.h"

namespace Tamber {

/// Level of a juggler; three of one level merge into one of the next. Stored as its number.
enum class JuggleType : int32_t { FirstLevel = 0, SecondLevel = 1, ThirdLevel = 2, FourthLevel = 3, FifthLevel = 4 };
/// Ball skin; NormalBall shows the level's own ball.
enum class BallType : int32_t { NormalBall = 0, WatermelonBall = 1, Tiger = 2, Smiley = 3, Whell = 4 };
/// Play in the office building, or the bonus mode in the stadium.
enum class GameState : int32_t { NormalState = 0, BonusState = 1 };
/// Juggling pattern; the patterns run in this order, cyclically.
enum class PatternType : int32_t {
    Harmony = 0, Circle = 1, WaveCrash = 2, Daisy = 3, SideToSide = 4, Whip = 5, Spiral = 6, DoubleCircle = 7, Hypnosis = 8
};
/// Camera selection of the camera manager.
enum class CMCam : int32_t { CMMain = 0 };

inline constexpr int kJuggleTypeCount = 5;

/// The record of one floor: its roster counts and juggler prices.
struct Floors {
    std::vector<int32_t> JuggleTypeCounts;  ///< jugglers of each level on this floor
    std::vector<float> CostAddJuggle;       ///< price of the n-th juggler purchase
    int32_t AddJuggleIndex = 0;             ///< juggler purchases made; index into CostAddJuggle

    ENGINE_JSON_FIELDS(Floors, JuggleTypeCounts, CostAddJuggle, AddJuggleIndex)
};

/// The one record of a game's whole state: money, upgrade progress, floors, skins, the tuning
/// values and cost tables. Saved whole as compact JSON, keys in declaration order.
class GameData {
public:
    float totalMoney = 0;              ///< money held, never below 0 (through TotalMoney)
    float ballSpeed = 1;               ///< tap boost of the juggling speed, 1 to 1.7
    int32_t styleIndex = 1;            ///< kick styles unlocked, 1 to 5
    int32_t FloorCount = 1;            ///< floor the player is on, 1 to 20
    int32_t FloorIndex = 1;            ///< floors owned; index of the next floor's price
    int32_t MergeIndex = 0;            ///< merges bought; index into CostMerge
    int32_t AddKickStyleIndex = 0;     ///< kick styles bought; index into CostAddKickStyle
    int32_t IncomeIndex = 0;           ///< income level; index into CostIncome
    int32_t AddedJuggleCounter = 0;    ///< jugglers added by purchase or reward, ever
    float NewPatternCooldown = 20;     ///< seconds between two pattern changes
    float IncomeEarnMultiplier = 0.1f; ///< earnings added per income level, as a fraction
    float LockFillAmount = 0;          ///< progress of the next office building's lock, 0 to 1
    float BonusFillAmount = 0;         ///< fill of the bonus meter, 0 to 1
    std::vector<float> BallEarnAmounts;    ///< base earning per bounce of each level
    std::vector<float> IncomeEarnAmount;   ///< kept and saved; play never reads it
    std::vector<bool> JuggleTypeBools;     ///< per level: three or more on the roster's floor
    std::vector<float> CostMerge;          ///< price of the n-th merge
    std::vector<float> CostAddKickStyle;   ///< price of the n-th kick style
    std::vector<float> CostIncome;         ///< price of the n-th income level
    std::vector<float> CostNewFloor;       ///< price of floor n + 1 when FloorIndex is n
    BallType BallTypeEnum = BallType::NormalBall;  ///< skin chosen
    bool skinWatermelon = false;
    bool skinTiger = false;
    bool skinSmiley = false;
    bool skinWhell = false;
    std::vector<Floors> floors;            ///< one per floor number 0 to 20; play uses entry 1

    ENGINE_JSON_FIELDS(GameData, totalMoney, ballSpeed, styleIndex, FloorCount, FloorIndex, MergeIndex,
                       AddKickStyleIndex, IncomeIndex, AddedJuggleCounter, NewPatternCooldown, IncomeEarnMultiplier,
                       LockFillAmount, BonusFillAmount, BallEarnAmounts, IncomeEarnAmount, JuggleTypeBools, CostMerge,
                       CostAddKickStyle, CostIncome, CostNewFloor, BallTypeEnum, skinWatermelon, skinTiger,
                       skinSmiley, skinWhell, floors)

    float TotalMoney() const { return totalMoney; }
    /// Stores the larger of the value and 0.
    void TotalMoney(float value) { totalMoney = value > 0 ? value : 0; }
    float BallSpeed() const { return ballSpeed; }
    /// Stores the value clamped to 1..1.7.
    void BallSpeed(float value) { ballSpeed = value <= 1 ? 1.0f : (value >= 1.7f ? 1.7f : value); }
    int32_t StyleIndex() const { return styleIndex; }
    /// Stores the smaller of the value and 5 (no lower bound).
    void StyleIndex(int32_t value) { styleIndex = value < 5 ? value : 5; }

    /// Sets every element to its type's zero value, keeping the length.
    template <class T>
    static void ResetList(std::vector<T>& list) {
        for (size_t i = 0; i < list.size(); i++) list[i] = T{};
    }

    // Authoring operations, run on the default record by designers; never during play.
    /// A new game: progress values of a fresh start.
    void ResetData();
    /// A money grant for testing the economy.
    void FullSource();
    /// Wipes the preference store, the saved game included.
    void ClearPlayerPrefs();
    /// Fills the tails of the cost tables from their heads.
    void SetEconomy();
    /// Writes the default rosters of floors 1 to 20.
    void SetDefaultFloorJuggles();

private:
    void Setter(int floorIndex, int32_t first, int32_t second, int32_t third, int32_t fourth, int32_t fifth);
};

}  // namespace Tamber
