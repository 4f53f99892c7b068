// Writing the browser's view of one frame with the roster's ceiling of 24 jugglers: what the
// page reads after every step (objects with their kinds and flights, the widget diff, strings).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/Game.h"
#include "app/native/DataFolder.h"
#include "app/web/ViewWriter.h"
#include "game/state/EventManager.h"
#include "game/state/GameData.h"
#include "platform/MemoryStorage.h"
#include "store/PlayerPrefsPro.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

void BM_ViewWrite24Jugglers(benchmark::State& state) {
    app::AssetSource assets = app::DataFolder::FolderAssets(std::string(TAMBER_SOURCE_DIR) + "/assets");
    app::Game game(std::make_shared<platform::MemoryStorage>(), assets);
    game.Step(kDt);  // the loader opens the game scene
    game.data().floors[1].JuggleTypeCounts = {8, 6, 5, 3, 2};
    PlayerPrefsPro::SetInt("PatternBegin", 1);
    Tamber::EventManager::Broadcast(Tamber::GameEvent::OnLoadJuggles);
    Tamber::EventManager::Broadcast(Tamber::GameEvent::OnPatternBegin);
    app::ViewWriter view;
    // The floating texts and timers at their steady state, and the page's copy of every widget.
    for (int i = 0; i < 600; i++) {
        game.Step(kDt);
        view.Write(game.runtime(), {}, {});
    }
    for (auto _ : state) {
        game.Step(kDt);  // not timed: the game's own frame is BM_GameFrame24Jugglers
        auto start = std::chrono::steady_clock::now();
        view.Write(game.runtime(), {}, {});
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
    }
    // What the page is sent per frame: whole records of new objects, changed words, removals.
    const int32_t* h = view.header();
    state.counters["new"] = static_cast<double>(h[app::kHeaderObjectCount]);
    state.counters["changes"] = static_cast<double>(h[app::kHeaderChangeCount]);
    state.counters["removed"] = static_cast<double>(h[app::kHeaderRemovedCount]);
}
BENCHMARK(BM_ViewWrite24Jugglers)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
