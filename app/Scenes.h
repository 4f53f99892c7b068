#pragma once

namespace engine {
class Runtime;
}
namespace Tamber {
class GameData;
}

namespace app {

/// Build index of the loading scene, the first one opened.
inline constexpr int kLoadingScene = 0;
/// Build index of the game scene, opened by the loader.
inline constexpr int kGameScene = 1;

/// Registers every scene of the game by build index; the scenes share `data`, which must
/// outlive the runtime's scenes.
void RegisterScenes(engine::Runtime& runtime, Tamber::GameData& data);

/// The loading scene: the loader that restores the record, then opens the game scene.
void BuildLoadingScene(engine::Runtime& runtime, Tamber::GameData& data);

/// The game scene: the office building, the jugglers, the HUD and the services.
void BuildGameScene(engine::Runtime& runtime, Tamber::GameData& data);

}  // namespace app
