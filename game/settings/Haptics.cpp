/*
 * Gates vibration on the player's setting: the three calls ask Device() for the service and do
 * nothing when it returns null.
 */
#include "game/settings/Haptics.h"

#include "engine/RuntimeApi.h"
#include "platform/Vibration.h"

namespace Tamber {

SettingsState& SettingsState::Current() { return engine::Runtime::Current()->Global<SettingsState>(); }

namespace {
// Reads the setting afresh per call, so a change applies from the next vibration.
platform::Vibration* Device() {
    if (!SettingsState::Current().vibrationEnabled) return nullptr;
    return engine::Runtime::Current()->Service<platform::Vibration>();
}
}  // namespace

namespace Haptics {
void Vibrate(int milliseconds) {
    if (auto* v = Device()) v->Vibrate(milliseconds);
}
void Pop() {
    if (auto* v = Device()) v->VibratePop();
}
void Peek() {
    if (auto* v = Device()) v->VibratePeek();
}
}  // namespace Haptics

}  // namespace Tamber
