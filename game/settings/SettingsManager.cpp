/*
 * Runs the settings panel over two flags held in SettingsState rather than in the panel. Each
 * change takes the same path: set the flag, redraw with UpdateUI, push the volume with
 * ApplySettings if it was the sound, then write the store with SaveSettings. Those later steps
 * take no argument and read the flags, so the flag must change first. Start loads and draws before
 * it connects the buttons.
 */
#include "game/settings/SettingsManager.h"

#include "engine/WeakCallback.h"
#include "game/settings/AudioManager.h"
#include "game/settings/Haptics.h"
#include "platform/Vibration.h"
#include "store/PlayerPrefsPro.h"

namespace Tamber {

namespace {
void ShowMarker(const engine::Ref<engine::GameObject>& marker, bool shown) {
    if (marker) marker->SetActive(shown);
}

void ShowSwitch(const engine::Ref<ToggleSwitch>& control, bool on, bool animate) {
    // SetToggle also calls the switch's OnToggle, even if the state is unchanged, so a callback
    // there that flips the setting would lead back here.
    if (control) control->SetToggle(on, animate);
}

void OnClick(const engine::Ref<engine::Button>& button, SettingsManager* settings,
             void (SettingsManager::*handler)()) {
    if (button) button->AddListener(engine::WeakCallback(settings, handler));
}
}  // namespace

bool SettingsManager::IsSoundEnabled() { return SettingsState::Current().soundEnabled; }
void SettingsManager::IsSoundEnabled(bool value) { SettingsState::Current().soundEnabled = value; }
bool SettingsManager::IsVibrationEnabled() { return SettingsState::Current().vibrationEnabled; }
void SettingsManager::IsVibrationEnabled(bool value) { SettingsState::Current().vibrationEnabled = value; }

// Changes only the flags in memory; volumes and widgets wait for ApplySettings and UpdateUI. Being
// static, it also serves AudioManager when no panel exists.
void SettingsManager::ReadStoredSettings() {
    // Any stored value other than 1 reads as off.
    IsSoundEnabled(PlayerPrefsPro::GetInt(SOUND_ENABLED_KEY, 1) == 1);
    IsVibrationEnabled(PlayerPrefsPro::GetInt(VIBRATION_ENABLED_KEY, 1) == 1);
}

void SettingsManager::Start() {
    if (auto* vibration = runtime().Service<platform::Vibration>()) vibration->Init();
    LoadSettings();
    UpdateUI();
    // Must follow the first UpdateUI, which passes this flag on as `animate`; set earlier, the
    // knobs would slide as the panel opens.
    started_ = true;
    OnClick(soundButton, this, &SettingsManager::ToggleSound);
    OnClick(vibrationButton, this, &SettingsManager::ToggleVibration);
    OnClick(closeButton, this, &SettingsManager::ClosePanel);
}

void SettingsManager::LoadSettings() {
    ReadStoredSettings();
    ApplySettings();
}

void SettingsManager::UpdateUI() {
    ShowMarker(soundDeactiveImage, !IsSoundEnabled());
    ShowMarker(vibrationDeactiveImage, !IsVibrationEnabled());
    ShowSwitch(soundSwitch, IsSoundEnabled(), started_);
    ShowSwitch(vibrationSwitch, IsVibrationEnabled(), started_);
}

void SettingsManager::ApplySettings() {
    auto* audio = runtime().FindObjectOfType<AudioManager>();
    if (!audio) {
        runtime().log().Warning("AudioManager not found in scene. Sound settings cannot be applied.");
        // The flag keeps its new value here, and an AudioManager that starts later picks up the
        // stored setting itself.
        return;
    }
    audio->SetVolume(IsSoundEnabled() ? 1.0f : 0.0f);
}

void SettingsManager::SaveSettings() {
    PlayerPrefsPro::SetInt(SOUND_ENABLED_KEY, IsSoundEnabled() ? 1 : 0);
    PlayerPrefsPro::SetInt(VIBRATION_ENABLED_KEY, IsVibrationEnabled() ? 1 : 0);
    PlayerPrefsPro::Save();
}

void SettingsManager::ToggleSound() {
    IsSoundEnabled(!IsSoundEnabled());
    UpdateUI();
    ApplySettings();
    SaveSettings();
}

void SettingsManager::ToggleVibration() {
    IsVibrationEnabled(!IsVibrationEnabled());
    UpdateUI();
    SaveSettings();
    if (!IsVibrationEnabled()) return;
    // A pop to show the player what was switched on.
    auto* vibration = runtime().Service<platform::Vibration>();
    // Calls the service directly and adds a HasVibrator test, which Haptics::Pop does not make.
    if (vibration && vibration->HasVibrator()) vibration->VibratePop();
}

void SettingsManager::SetSoundEnabled(bool enabled) {
    if (enabled == IsSoundEnabled()) return;
    IsSoundEnabled(enabled);
    UpdateUI();
    ApplySettings();
    SaveSettings();
}

void SettingsManager::SetVibrationEnabled(bool enabled) {
    if (enabled == IsVibrationEnabled()) return;
    IsVibrationEnabled(enabled);
    UpdateUI();
    SaveSettings();
}

void SettingsManager::ClosePanel() { runtime().Destroy(gameObject()); }

}  // namespace Tamber
