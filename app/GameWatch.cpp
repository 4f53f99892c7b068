#include "app/GameWatch.h"

#include <cmath>
#include <cstdio>

#include "app/Game.h"
#include "app/PlayStats.h"
#include "engine/JsonRecord.h"
#include "game/interface/UIManager.h"
#include "game/state/GameData.h"
#include "game/state/GameManager.h"
#include "game/state/SaveManager.h"

namespace app {

namespace {

using Tamber::GameData;
using Tamber::GameManager;
using Tamber::UIManager;

constexpr double kCheckEvery = 0.25;
/// The record's bounds cover every list of 21 floors: once a second of play is enough for them.
constexpr double kBoundsEvery = 1;
/// Reading the record back costs a write and a parse (a million instructions, about as much as
/// a minute of the other checks): every ten minutes of play still sees a field that no longer
/// survives its own save, at a cost below a thousandth of the game's.
constexpr double kReadBackEvery = 600;
constexpr int kFifthLevel = static_cast<int>(Tamber::JuggleType::FifthLevel);

/// The roster's counts, as the record keeps them.
const std::vector<int32_t>* Counts(const GameData& d) {
    return d.floors.size() > UIManager::kPriceFloor ? &d.floors[UIManager::kPriceFloor].JuggleTypeCounts : nullptr;
}

/// Three of one level below the top: a merge the rules allow, whatever the play flags say.
bool MergeAllowed(const GameData& d) {
    const std::vector<int32_t>* counts = Counts(d);
    if (!counts) return false;
    for (size_t level = 0; level < counts->size() && static_cast<int>(level) < kFifthLevel; level++)
        if ((*counts)[level] >= 3) return true;
    return false;
}

bool NewFloorAffordable(const GameData& d) {
    if (d.FloorCount != d.FloorIndex || d.FloorIndex < 1 || d.FloorIndex >= UIManager::kTopFloor) return false;
    auto index = static_cast<size_t>(d.FloorIndex);
    return index < d.CostNewFloor.size() && d.TotalMoney() >= d.CostNewFloor[index];
}

constexpr const char* kNames[] = {"merge lock", "stall: merge", "stall: floor up", "stall: new floor",
                                  "stall: income", "stall: juggler"};

}  // namespace

GameWatch::GameWatch(std::string_view bot) : buys_(bot == "greedy" || bot == "adwatcher" || bot == "casual") {}

void GameWatch::AfterFrame(Game& game, double played) {
    if (played < nextCheck_) return;
    nextCheck_ = played + kCheckEvery;
    Check(game, played);
}

void GameWatch::Check(Game& game, double played) {
    CheckInvariants(game, played);
    GameManager* manager = GameManager::Instance();
    UIManager* panel = UIManager::Instance();
    if (!manager || !panel) return;  // the loading scene
    const GameData& d = game.data();
    Track(kMergeLock, !manager->_isAvailableToMerge, played, kMergeLockSeconds, game);
    bool playing = buys_ && manager->gameStateEnum == Tamber::GameState::NormalState;
    float money = d.TotalMoney();
    Track(kMerge, playing && MergeAllowed(d) && money >= panel->MergePrice(), played, kStallSeconds, game);
    Track(kFloorUp, playing && d.FloorCount < d.FloorIndex, played, kStallSeconds, game);
    Track(kNewFloor, playing && NewFloorAffordable(d), played, kStallSeconds, game);
    // Past the list's last price a level bought changes nothing: nobody wants it then.
    bool incomeLeft = static_cast<size_t>(d.IncomeIndex) + 1 < d.CostIncome.size();
    Track(kIncome, playing && incomeLeft && money >= panel->IncomePrice(), played, kStallSeconds, game);
    Track(kJuggler, playing && manager->AllJuggles.size() < UIManager::kMaxJuggles && money >= panel->AddJugglePrice(),
          played, kStallSeconds, game);
}

int32_t GameWatch::Made(Kind kind, const GameData& d) {
    switch (kind) {
    // Price indices stop at their list's last entry: merges are counted as the roster hears them.
    case kMerge: return PlayStats::Instance() ? PlayStats::Instance()->merges : 0;
    case kFloorUp: return d.FloorCount;
    case kNewFloor: return d.FloorIndex;
    case kIncome: return d.IncomeIndex;
    case kJuggler: return d.AddedJuggleCounter;
    default: return 0;
    }
}

void GameWatch::Track(Kind kind, bool stuck, double played, double limit, Game& game) {
    Span& span = spans_[kind];
    // A purchase of the kind ends its span: the player got what was wanted.
    int32_t made = Made(kind, game.data());
    if (made != span.made) {
        span.made = made;
        stuck = false;
    }
    if (!stuck) {
        span = Span{-1, false, made};
        return;
    }
    if (span.since < 0) span.since = played;
    if (span.reported || played - span.since <= limit) return;
    span.reported = true;
    report_.stalls++;
    if (!report_.firstStall) report_.firstStall = WatchFinding{span.since, kNames[kind], State(game)};
}

void GameWatch::CheckInvariants(Game& game, double played) {
    const GameData& d = game.data();
    float money = d.TotalMoney();
    if (!std::isfinite(money) || money < 0) return Violation("money", played, game);
    if (d.FloorCount > d.FloorIndex) return Violation("floor above the floors owned", played, game);
    if (const std::vector<int32_t>* counts = Counts(d)) {
        int32_t total = 0;
        for (int32_t n : *counts) total += n;
        if (total > static_cast<int32_t>(UIManager::kMaxJuggles)) return Violation("roster above its cap", played, game);
    }
    if (played < nextBounds_) return;
    nextBounds_ = played + kBoundsEvery;
    if (!Tamber::SaveManager::Unplayable(d).empty()) return Violation("record out of bounds", played, game);
    if (played < nextReadBack_) return;
    nextReadBack_ = played + kReadBackEvery;
    std::string written = engine::json::ToJson(d);
    GameData back;
    if (!engine::json::Overwrite(written, back) || engine::json::ToJson(back) != written)
        Violation("record does not read back", played, game);
}

void GameWatch::Violation(const char* what, double played, Game& game) {
    report_.violations++;
    if (!report_.firstViolation) report_.firstViolation = WatchFinding{played, what, State(game)};
}

std::string GameWatch::State(Game& game) {
    const GameData& d = game.data();
    const GameManager* manager = GameManager::Instance();
    std::string counts;
    if (const std::vector<int32_t>* c = Counts(d))
        for (int32_t n : *c) counts += (counts.empty() ? "" : ",") + std::to_string(n);
    char line[256];
    std::snprintf(line, sizeof line, "money %.2f, floor %d of %d owned, jugglers [%s], merge %s, %s",
                  static_cast<double>(d.TotalMoney()), d.FloorCount, d.FloorIndex, counts.c_str(),
                  !manager ? "?" : manager->_isAvailableToMerge ? "free" : "locked",
                  manager && manager->gameStateEnum == Tamber::GameState::BonusState ? "bonus" : "normal play");
    return line;
}

}  // namespace app
