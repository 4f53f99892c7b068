/*
 * Restores the record in Awake, so it is ready before Start switches scenes.
 */
#include "game/state/LoadManager.h"

#include "engine/RuntimeApi.h"
#include "game/state/SaveManager.h"

namespace Tamber {

void LoadManager::Awake() { SaveManager::LoadData(*data); }

void LoadManager::Start() { LoadScene(); }

void LoadManager::LoadScene() { runtime().LoadScene(1); }

}  // namespace Tamber
