// One frame of the whole game scene with the roster's ceiling of 24 jugglers: every juggler's
// timers, animators and floating money texts live, the HUD's checks and the autosave running.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/Game.h"
#include "app/StandInServices.h"
#include "app/native/DataFolder.h"
#include "game/state/EventManager.h"
#include "game/state/GameData.h"
#include "game/state/GameManager.h"
#include "platform/EventLog.h"
#include "platform/MemoryStorage.h"
#include "store/PlayerPrefsPro.h"

namespace {

constexpr float kDt = 1.0f / 60.0f;

std::unique_ptr<app::Game> GameWith24Jugglers() {
    app::AssetSource assets = app::DataFolder::FolderAssets(std::string(TAMBER_SOURCE_DIR) + "/assets");
    app::GameOptions options;
    // The whole SDK live too: the stand-in services answer as in a real run, consent given.
    options.installServices = [assets](engine::Runtime& rt) {
        app::StandInChoices choices;
        choices.consentMode = "required";
        app::InstallStandIns(rt, assets, std::make_shared<platform::MemoryEventLog>(), choices);
    };
    auto game = std::make_unique<app::Game>(std::make_shared<platform::MemoryStorage>(), assets, options);
    game->Step(kDt);  // the loader opens the game scene
    game->data().floors[1].JuggleTypeCounts = {8, 6, 5, 3, 2};
    PlayerPrefsPro::SetInt("PatternBegin", 1);
    Tamber::EventManager::Broadcast(Tamber::GameEvent::OnLoadJuggles);
    Tamber::EventManager::Broadcast(Tamber::GameEvent::OnPatternBegin);
    // Let the floating texts and timers reach their steady state.
    for (int i = 0; i < 600; i++) game->Step(kDt);
    return game;
}

void BM_GameFrame24Jugglers(benchmark::State& state) {
    auto game = GameWith24Jugglers();
    for (auto _ : state) game->Step(kDt);
    state.counters["jugglers"] = static_cast<double>(Tamber::GameManager::Instance()->AllJuggles.size());
    state.counters["objects"] = static_cast<double>(game->runtime().Objects().size());
}
BENCHMARK(BM_GameFrame24Jugglers)->Unit(benchmark::kMicrosecond);

}  // namespace
