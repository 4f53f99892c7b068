#pragma once

#include "app/Assets.h"
#include "engine/Json.h"

namespace engine {
class Runtime;
}
namespace Tamber {
class GameData;
}

namespace app {

class ComponentRegistry;

/// Build index of the loading scene, the first one opened.
inline constexpr int kLoadingScene = 0;
/// Build index of the game scene, opened by the loader.
inline constexpr int kGameScene = 1;

/// Registers every scene of the game by build index; the scenes share `data`, which must
/// outlive the runtime's scenes. The game scene is described by scenes/Game.json, read now,
/// so a broken scene file fails at boot rather than at the scene switch.
void RegisterScenes(engine::Runtime& runtime, Tamber::GameData& data, const ComponentRegistry& registry,
                    const AssetSource& assets);

/// The loading scene: the loader that restores the record, then opens the game scene.
void BuildLoadingScene(engine::Runtime& runtime, Tamber::GameData& data);

/// The game scene: the office building, the jugglers, the HUD and the services.
void BuildGameScene(engine::Runtime& runtime, const engine::json::Value& description,
                    const ComponentRegistry& registry);

}  // namespace app
