/*
 * Turns the scene files into parsed trees once, at registration, and gives the runtime closures
 * that build objects from those trees each time a scene is opened. RegisterScenes does the reading
 * and checking, and the two Build functions only create objects, so they need a description that
 * has already passed ValidateObjectTree. The closures own their trees and a registry copy through
 * shared pointers, but reach the game record through a bare pointer.
 */
#include "app/Scenes.h"

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/ComponentRegistry.h"
#include "app/ObjectLoader.h"
#include "engine/RuntimeApi.h"
#include "game/state/GameData.h"
#include "game/state/LoadManager.h"

namespace app {

namespace {
constexpr const char* kGameSceneFile = "scenes/Game.json";
constexpr const char* kLoadingSceneFile = "scenes/Loading.json";
}

// The loading scene is already registered when a missing or broken game scene throws, so a caller
// that catches the exception does not get back an untouched runtime.
void RegisterScenes(engine::Runtime& runtime, Tamber::GameData& data, const ComponentRegistry& registry,
                    const AssetSource& assets) {
    // The closure captures this pointer by value; naming `data` in the capture list would copy the
    // whole record, and the loader would fill the copy.
    Tamber::GameData* shared = &data;
    // The SDK's objects open with the loading scene and survive into the game scene.
    auto sdkObjects = std::make_shared<std::vector<std::pair<std::string, engine::json::Value>>>();
    std::optional<std::string> loading = assets(kLoadingSceneFile);
    if (!loading) throw std::runtime_error(std::string("the loading scene ") + kLoadingSceneFile + " is missing");
    engine::json::Value list = ParseAsset(*loading, kLoadingSceneFile);
    const engine::json::Value* files = list.Find("objects");
    if (!files || !files->IsArray())
        throw std::runtime_error(std::string(kLoadingSceneFile) + ": expected {\"objects\": [file, ...]}");
    for (const engine::json::Value& file : files->AsArray()) {
        if (!file.IsString()) throw std::runtime_error(std::string(kLoadingSceneFile) + ": file names must be strings");
        const std::string& name = file.AsString();
        std::optional<std::string> text = assets(name);
        if (!text) throw std::runtime_error(std::string(kLoadingSceneFile) + " names " + name + ", which is missing");
        engine::json::Value tree = ParseAsset(*text, name);
        ValidateObjectTree(tree, registry, name);
        // The name is copied into the pair because `name` refers into `list`, which ends with this
        // function, while the trees live on in the closure.
        sdkObjects->emplace_back(name, std::move(tree));
    }
    // A copy, so opening the scene later does not depend on the caller's registry still existing.
    auto sdkRegistry = std::make_shared<ComponentRegistry>(registry);
    runtime.RegisterScene(kLoadingScene, "Loading", [shared, sdkObjects, sdkRegistry](engine::Runtime& r) {
        // The loader's object is created first, then the listed trees in file order.
        BuildLoadingScene(r, *shared);
        for (const auto& [name, tree] : *sdkObjects) BuildObjectTree(r, tree, *sdkRegistry, nullptr, name);
    });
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
