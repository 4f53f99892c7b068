// The cost of one engine frame in a scene shaped like the game's: many small objects, each
// with timers, a looping tween and an animator firing events.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/Animator.h"
#include "engine/RuntimeApi.h"
#include "engine/Tween.h"

namespace {

using namespace engine;

/// A juggler-like component: three repeating timers, a pulsing scale tween, two clip events.
class Busy : public Component {
public:
    float heat = 0, cool = 0, drift = 0;
    int beats = 0;

    void Awake() override {
        gameObject().AddMessageHandler("Catch", this, [this](std::string_view) { beats++; });
        gameObject().AddMessageHandler("Throw", this, [this](std::string_view arg) { beats += static_cast<int>(arg.size()); });
    }
    void Start() override {
        InvokeRepeating(&Busy::Heat, 0.05f, 0.05f);
        InvokeRepeating(&Busy::Cool, 0.1f, 0.1f);
        InvokeRepeating(&Busy::Drift, 0.1f, 0.1f);
        Pulse();
        gameObject().GetComponent<Animator>()->Play("Juggle");
    }
    void Heat() { heat = heat * 0.99f + 1.0f; }
    void Cool() { cool = cool * 0.5f + heat * 0.25f; }
    void Drift() { drift += (heat - cool) * 0.001f; }
    // Restarting from the completion keeps the tween looping.
    void Pulse() {
        transform().SetLocalScale(Vector3::One());
        Tween::Scale(gameObject(), {1.2f, 1.2f, 1.2f}, 0.4f).SetEase(Ease::OutBack).OnComplete([this] { Pulse(); });
    }
};

void BuildScene(Runtime& rt, int objects) {
    rt.RegisterClip({"Juggle", 0.8f, true, {{0.25f, "Catch", ""}, {0.75f, "Throw", "left"}}});
    for (int i = 0; i < objects; i++) {
        GameObject& obj = rt.CreateObject("juggler" + std::to_string(i));
        obj.transform().SetLocalPosition({static_cast<float>(i), 0, 0});
        obj.AddComponent<Animator>();
        obj.AddComponent<Busy>();
    }
    rt.Advance(1, 1.0f / 60);  // past every first timer, so the steady state is measured
}

void BM_FrameStep(benchmark::State& state) {
    Runtime rt(1);
    BuildScene(rt, static_cast<int>(state.range(0)));
    for (auto _ : state) rt.Step(1.0f / 60);
    state.counters["timers"] = static_cast<double>(rt.TimerCount());
    state.counters["tweens"] = static_cast<double>(rt.tweens().Count());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameStep)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
