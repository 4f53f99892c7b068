#pragma once

namespace Tamber {

/// The settings every part reads: sound and vibration on or off. Process-wide (per runtime);
/// both start on and take the stored values when the game scene or a settings panel starts.
struct SettingsState {
    bool soundEnabled = true;
    bool vibrationEnabled = true;
    static SettingsState& Current();
};

/// The game's haptic calls. Each goes to the device's vibration package only while the
/// player's vibration setting is on: a switched-off vibration must stay silent.
namespace Haptics {
void Vibrate(int milliseconds);
void Pop();
void Peek();
}  // namespace Haptics

}  // namespace Tamber
