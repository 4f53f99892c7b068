#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "game/interface/FPSCounter.h"
#include "game/interface/UIManager.h"

namespace app {

using engine::json::Value;

void AddInterfaceComponents(ComponentRegistry& registry) {
    using namespace Tamber;
    // manager and data are found when the panel wakes; every other field is a scene reference.
    registry.Add<UIManager>("UIManager");
    registry.Add<FPSCounter>("FPSCounter");
}

}  // namespace app
