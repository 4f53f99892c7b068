#include "app/native/DataFolderCopies.h"

#include <algorithm>
#include <vector>

#include "engine/JsonRecord.h"
#include "game/state/GameData.h"
#include "store/RecordInspector.h"

namespace app {

namespace {

/// What the first `bought` entries of a price list cost; prices stop at the last entry.
double Paid(const std::vector<float>& prices, int32_t bought) {
    double paid = 0;
    for (int32_t n = 0; n < bought && !prices.empty(); ++n)
        paid += prices[std::min(static_cast<size_t>(n), prices.size() - 1)];
    return paid;
}

}  // namespace

std::optional<double> DataFolderCopies::Worth(platform::MemoryStorage& rows, const StoreKeys& keys) {
    // The game reads a record that fails verification entry by entry: a game record entry that
    // verifies on its own is worth what it holds.
    RecordReport report = RecordInspector::Inspect(rows, keys.k1, keys.k2);
    auto entry = std::find_if(report.entries.begin(), report.entries.end(), [](const RecordEntry& e) {
        return e.kind == "str" && e.key == "GameData" && e.checksumOk;
    });
    Tamber::GameData data;
    if (entry == report.entries.end() || !engine::json::Overwrite(entry->value, data)) return std::nullopt;
    double worth = data.totalMoney + Paid(data.CostMerge, data.MergeIndex) +
                   Paid(data.CostAddKickStyle, data.AddKickStyleIndex) +
                   Paid(data.CostIncome, data.IncomeIndex) + Paid(data.CostNewFloor, data.FloorIndex - 1);
    for (const Tamber::Floors& floor : data.floors) worth += Paid(floor.CostAddJuggle, floor.AddJuggleIndex);
    return worth;
}

platform::SqliteStorage::CopyValue DataFolderCopies::Judge(const StoreKeys& keys) {
    return [keys](const platform::MemoryStorage& rows) {
        platform::MemoryStorage copy = rows;
        return Worth(copy, keys);
    };
}

}  // namespace app
