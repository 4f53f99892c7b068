#include "app/Scenes.h"

#include "engine/Runtime.h"
#include "game/GameData.h"
#include "game/LoadManager.h"

namespace app {

void RegisterScenes(engine::Runtime& runtime, Tamber::GameData& data) {
    Tamber::GameData* shared = &data;
    runtime.RegisterScene(kLoadingScene, "Loading", [shared](engine::Runtime& r) { BuildLoadingScene(r, *shared); });
    runtime.RegisterScene(kGameScene, "Game", [shared](engine::Runtime& r) { BuildGameScene(r, *shared); });
}

void BuildLoadingScene(engine::Runtime& runtime, Tamber::GameData& data) {
    engine::GameObject& loader = runtime.CreateObject("LoadManager");
    loader.AddComponent<Tamber::LoadManager>().data = &data;
}

void BuildGameScene(engine::Runtime& runtime, Tamber::GameData& /*data*/) {
    runtime.CreateObject("GameScene");
}

}  // namespace app
