#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "game/settings/AudioManager.h"
#include "game/settings/SettingsManager.h"
#include "game/settings/ToggleSwitch.h"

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
