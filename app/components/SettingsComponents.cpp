#include "app/ComponentRegistry.h"
#include "app/components/Registrations.h"
#include "game/settings/AudioManager.h"
#include "game/settings/SettingsManager.h"
#include "game/settings/ToggleSwitch.h"

namespace app {

using engine::json::Value;

void AddSettingsComponents(ComponentRegistry& registry) {
    using namespace Tamber;
    registry.Add<AudioManager>("AudioManager", [](AudioManager& c, const Value& f, RefResolver& r) {
        ReadRef(f, "audioPlay", c.audioPlay, r);
        ReadRef(f, "soundPlay", c.soundPlay, r);
    });
    registry.Add<SettingsManager>("SettingsManager", [](SettingsManager& c, const Value& f, RefResolver& r) {
        ReadRef(f, "soundButton", c.soundButton, r);
        ReadRef(f, "vibrationButton", c.vibrationButton, r);
        ReadRef(f, "soundDeactiveImage", c.soundDeactiveImage, r);
        ReadRef(f, "vibrationDeactiveImage", c.vibrationDeactiveImage, r);
        ReadRef(f, "soundSwitch", c.soundSwitch, r);
        ReadRef(f, "vibrationSwitch", c.vibrationSwitch, r);
        ReadRef(f, "closeButton", c.closeButton, r);
    });
    // OnToggle is set by the code that uses the switch, never by a file.
    registry.Add<ToggleSwitch>("ToggleSwitch", [](ToggleSwitch& c, const Value& f, RefResolver& r) {
        ReadRef(f, "handle", c.handle, r);
        ReadFloat(f, "handleOnPosX", c.handleOnPosX, r);
        ReadRef(f, "backgroundTransform", c.backgroundTransform, r);
        ReadRef(f, "backgroundImage", c.backgroundImage, r);
        ReadColor(f, "backgroundOnColor", c.backgroundOnColor, r);
        ReadColor(f, "backgroundOffColor", c.backgroundOffColor, r);
        ReadBool(f, "isToggled", c.isToggled, r);
    });
}

}  // namespace app
