/*
 * Fills the game record with starting values, price tables and floor rosters, all in memory except
 * ClearPlayerPrefs, which empties the preference store. The price and roster code adapts to the
 * list sizes it finds, skipping entries that do not exist.
 */
#include "game/state/GameData.h"

#include "store/PlayerPrefsPro.h"

namespace Tamber {

void GameData::ResetData() {
    totalMoney = 0;
    LockFillAmount = 0;
    BonusFillAmount = 0;
    IncomeIndex = 0;
    AddedJuggleCounter = 0;
    MergeIndex = 0;
    AddKickStyleIndex = 0;
    BallTypeEnum = BallType::NormalBall;
    skinWatermelon = skinTiger = skinSmiley = skinWhell = false;
    styleIndex = 1;
    FloorCount = 1;
    FloorIndex = 1;
    ResetList(JuggleTypeBools);
    for (Floors& f : floors) {
        ResetList(f.JuggleTypeCounts);
        f.AddJuggleIndex = 0;
        // Has to come after the list is reset, so that each floor starts with one juggler of the
        // first type.
        if (!f.JuggleTypeCounts.empty()) f.JuggleTypeCounts[0] = 1;
    }
}

void GameData::FullSource() { totalMoney = 10000; }

void GameData::ClearPlayerPrefs() { PlayerPrefsPro::DeleteAll(); }

void GameData::SetEconomy() {
    // Entries up to 13 are kept as they are and anchor the rest, so running this again gives the
    // same prices.
    for (size_t i = 14; i < CostIncome.size(); i++) CostIncome[i] = CostIncome[i - 1] + 3072;
    for (size_t i = 19; i < CostMerge.size(); i++) CostMerge[i] = CostMerge[i - 1] + 1012;
    if (floors.size() > 1) {
        std::vector<float>& cost = floors[1].CostAddJuggle;
        if (!cost.empty()) cost[0] = 3;
        if (cost.size() > 1) cost[1] = 13;
        float step = 45;
        for (size_t i = 2; i < cost.size(); i++) {
            cost[i] = cost[i - 1] + step;
            // The step itself grows, so prices run 3, 13, 58, 112, 175: gaps of 45, 54 and 63
            // after the second.
            step += 9;
        }
    }
    if (CostNewFloor.size() > 1) {
        // Seeds the chain below: 5000, then roughly 6667, then roughly 8889. Entry 0 is left
        // alone.
        CostNewFloor[1] = 5000;
        // Each floor costs four thirds of the one before.
        for (size_t i = 1; i + 1 < CostNewFloor.size(); i++) CostNewFloor[i + 1] = CostNewFloor[i] + CostNewFloor[i] / 3;
    }
}

void GameData::SetDefaultFloorJuggles() {
    static const int32_t kRosters[20][5] = {
        {1, 0, 0, 0, 0}, {18, 2, 2, 1, 1}, {3, 0, 1, 0, 0}, {3, 0, 0, 1, 0}, {4, 1, 1, 0, 0},
        {4, 2, 1, 0, 0}, {5, 0, 1, 1, 0},  {5, 2, 2, 0, 0}, {5, 1, 1, 1, 0}, {5, 1, 1, 0, 1},
        {5, 2, 2, 0, 0}, {5, 2, 1, 1, 0},  {6, 0, 1, 1, 1}, {6, 2, 0, 1, 1}, {6, 0, 2, 1, 1},
        {6, 2, 1, 1, 1}, {6, 2, 2, 2, 1},  {7, 3, 2, 1, 1}, {7, 3, 2, 2, 2}, {8, 2, 2, 3, 4},
    };
    for (int floor = 1; floor <= 20; floor++) {
        // Floors count from 1 here and rows from 0, so floors[0] keeps its counts.
        const int32_t* r = kRosters[floor - 1];
        Setter(floor, r[0], r[1], r[2], r[3], r[4]);
    }
}

void GameData::Setter(int floorIndex, int32_t first, int32_t second, int32_t third, int32_t fourth, int32_t fifth) {
    if (floorIndex < 0 || static_cast<size_t>(floorIndex) >= floors.size()) return;
    std::vector<int32_t>& counts = floors[static_cast<size_t>(floorIndex)].JuggleTypeCounts;
    // Short lists grow to five entries; a longer one keeps its values past the fifth.
    if (counts.size() < 5) counts.resize(5, 0);
    counts[0] = first;
    counts[1] = second;
    counts[2] = third;
    counts[3] = fourth;
    counts[4] = fifth;
}

}  // namespace Tamber
