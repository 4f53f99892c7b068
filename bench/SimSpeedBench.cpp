// Game seconds per wall second of a greedy one-hour game, as a simulator plays it: unobserved,
// memory storage, the stand-in services, a bot; on one core, then one game per core at once,
// each thread with its own runtime. Counters:
//   1core       game seconds per wall second of one game alone
//   allCores    the same summed over the games run at once (one per hardware thread)
//   perCore     allCores / threads
//   efficiency  allCores / (threads x 1core)
//   cpuScaling  CPU seconds of the game alone / mean CPU seconds of a parallel game: 1 when the
//               games do not slow each other down, whatever else the machine is running
//   agree       1 when every parallel game ended with the status line of the one alone
//   cpu1core    game seconds per CPU second of the game alone (what a busy machine leaves alone)
// The argument is the step in milliseconds (16 stands for 1/60 s); the second argument 0 plays
// the game observed (as `tamber run` does, storage encoding and all), on one core only, and 2
// plays it unobserved on one core only (`taskset -c N` gives the figure of one core).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/Bot.h"
#include "app/Game.h"
#include "app/StandInServices.h"
#include "app/StatusLine.h"
#include "app/native/DataFolder.h"
#include "platform/EventLog.h"
#include "platform/MemoryStorage.h"
#include "platform/scripted/ScriptedReachability.h"

namespace {

constexpr double kGameSeconds = 3600;

float StepOf(int64_t milliseconds) { return milliseconds == 16 ? 1.0f / 60.0f : static_cast<float>(milliseconds) / 1000.0f; }

struct Result {
    double wallSeconds = 0;
    double cpuSeconds = 0;  ///< of the thread that played it
    std::string status;
};

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// One greedy game of an hour at step `dt`; the status line without its wall time.
Result PlayOneHour(float dt, bool unobserved, uint64_t seed) {
    auto start = std::chrono::steady_clock::now();
    double cpuStart = ThreadCpuSeconds();
    app::AssetSource assets = app::DataFolder::FolderAssets(std::string(TAMBER_SOURCE_DIR) + "/assets");
    app::GameOptions options;
    options.seed = seed;
    options.unobserved = unobserved;
    options.logSinkLeast = engine::LogSeverity::Warning;
    options.installServices = [assets](engine::Runtime& rt) {
        rt.SetService<platform::Reachability>(std::make_shared<platform::ScriptedReachability>());
        app::StandInChoices choices;
        choices.consentMode = "required";
        auto events = std::make_shared<platform::MemoryEventLog>();
        events->SetCapacity(0);
        app::InstallStandIns(rt, assets, events, choices);
    };
    app::Game game(std::make_shared<platform::MemoryStorage>(), assets, options);
    if (!unobserved) game.runtime().log().SetCapacity(0);
    std::unique_ptr<app::Bot> bot = app::Bot::Make("greedy", seed);
    const int64_t frames = std::llround(kGameSeconds / static_cast<double>(dt));
    for (int64_t i = 0; i < frames; i++) {
        bot->Act(game.runtime());
        game.Step(dt);
    }
    Result result;
    result.status = app::StatusLine::Standard().Render(game, 0);
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = ThreadCpuSeconds() - cpuStart;
    return result;
}

void BM_SimSpeed(benchmark::State& state) {
    const float dt = StepOf(state.range(0));
    const bool unobserved = state.range(1) != 0;
    const unsigned threads = state.range(1) == 1 ? std::max(1u, std::thread::hardware_concurrency()) : 1;
    double alone = 0, together = 0, cpuAlone = 0, cpuTogether = 0;
    bool agree = true;
    for (auto _ : state) {
        Result one = PlayOneHour(dt, unobserved, 1);
        alone = kGameSeconds / one.wallSeconds;
        cpuAlone = one.cpuSeconds;
        if (threads == 1) continue;
        std::vector<Result> results(threads);
        std::vector<std::thread> workers;
        auto start = std::chrono::steady_clock::now();
        for (unsigned t = 0; t < threads; t++)
            workers.emplace_back([&results, t, dt, unobserved] { results[t] = PlayOneHour(dt, unobserved, 1); });
        for (std::thread& w : workers) w.join();
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        together = kGameSeconds * threads / wall;
        for (const Result& r : results) {
            agree = agree && r.status == one.status;
            cpuTogether += r.cpuSeconds / threads;
        }
    }
    state.counters["1core"] = alone;
    state.counters["cpu1core"] = kGameSeconds / cpuAlone;
    if (threads > 1) {
        state.counters["allCores"] = together;
        state.counters["perCore"] = together / threads;
        state.counters["efficiency"] = together / (threads * alone);
        state.counters["agree"] = agree ? 1 : 0;
        state.counters["cpuScaling"] = cpuAlone / cpuTogether;
    }
    state.counters["threads"] = threads;
}
BENCHMARK(BM_SimSpeed)
    ->ArgNames({"dtMs", "unobserved"})
    ->Args({16, 0})
    ->Args({16, 2})
    ->Args({16, 1})
    ->Args({50, 1})
    ->Args({100, 1})
    ->Args({333, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
