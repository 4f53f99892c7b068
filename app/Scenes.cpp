#include "app/Scenes.h"

#include <memory>
#include <stdexcept>

#include "app/ComponentRegistry.h"
#include "app/ObjectLoader.h"
#include "engine/Runtime.h"
#include "game/GameData.h"
#include "game/LoadManager.h"

namespace app {

namespace {
constexpr const char* kGameSceneFile = "scenes/Game.json";
}

void RegisterScenes(engine::Runtime& runtime, Tamber::GameData& data, const ComponentRegistry& registry,
                    const AssetSource& assets) {
    Tamber::GameData* shared = &data;
    runtime.RegisterScene(kLoadingScene, "Loading", [shared](engine::Runtime& r) { BuildLoadingScene(r, *shared); });
    std::optional<std::string> text = assets(kGameSceneFile);
    if (!text) throw std::runtime_error(std::string("the game scene ") + kGameSceneFile + " is missing");
    auto description = std::make_shared<engine::json::Value>(ParseAsset(*text, kGameSceneFile));
    ValidateObjectTree(*description, registry, kGameSceneFile);
    auto reg = std::make_shared<ComponentRegistry>(registry);
    runtime.RegisterScene(kGameScene, "Game",
                          [description, reg](engine::Runtime& r) { BuildGameScene(r, *description, *reg); });
}

void BuildLoadingScene(engine::Runtime& runtime, Tamber::GameData& data) {
    engine::GameObject& loader = runtime.CreateObject("LoadManager");
    loader.AddComponent<Tamber::LoadManager>().data = &data;
}

void BuildGameScene(engine::Runtime& runtime, const engine::json::Value& description,
                    const ComponentRegistry& registry) {
    BuildObjectTree(runtime, description, registry, nullptr, kGameSceneFile);
}

}  // namespace app
