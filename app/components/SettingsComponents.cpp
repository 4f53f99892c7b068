#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "game/AudioManager.h"
#include "game/SettingsManager.h"
#include "game/ToggleSwitch.h"

namespace app {

using engine::json::Value;

void AddSettingsComponents(ComponentRegistry& registry) {
    using namespace Tamber;
    registry.Add<AudioManager>("AudioManager");
    registry.Add<SettingsManager>("SettingsManager");
    // OnToggle is set by the code that uses the switch, never by a file.
    registry.Add<ToggleSwitch>("ToggleSwitch");
}

}  // namespace app
