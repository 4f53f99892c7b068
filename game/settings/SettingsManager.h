#pragma once

#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "engine/Ui.h"
#include "game/settings/ToggleSwitch.h"

namespace Tamber {

/// The settings panel: a sound switch and a vibration switch, remembered in the preference
/// store. The two settings themselves are process-wide (SettingsState) and outlive the panel,
/// which is built afresh each time the settings button is pressed.
class SettingsManager : public engine::Component {
public:
    engine::Ref<engine::Button> soundButton;                 ///< sound switch, may be absent
    engine::Ref<engine::Button> vibrationButton;             ///< vibration switch, may be absent
    engine::Ref<engine::GameObject> soundDeactiveImage;      ///< shown while sound is off
    engine::Ref<engine::GameObject> vibrationDeactiveImage;  ///< shown while vibration is off
    engine::Ref<ToggleSwitch> soundSwitch;                   ///< knob of the sound switch, may be absent
    engine::Ref<ToggleSwitch> vibrationSwitch;               ///< knob of the vibration switch, may be absent
    engine::Ref<engine::Button> closeButton;                 ///< closes the panel, may be absent

    static constexpr const char* SOUND_ENABLED_KEY = "SoundEnabled";
    static constexpr const char* VIBRATION_ENABLED_KEY = "VibrationEnabled";

    /// The current settings, process-wide; both start on.
    static bool IsSoundEnabled();
    static void IsSoundEnabled(bool value);
    static bool IsVibrationEnabled();
    static void IsVibrationEnabled(bool value);
    /// Whether haptics are wanted.
    static bool ShouldVibrate() { return IsVibrationEnabled(); }
    /// Takes both settings from the preference store (a missing key reads as on).
    static void ReadStoredSettings();

    void Start() override;

    void LoadSettings();
    /// Shows each deactive marker exactly when its feature is off, and each switch in its state.
    void UpdateUI();
    /// Sets the audio manager's volumes to the sound setting.
    void ApplySettings();
    void SaveSettings();

    void ToggleSound();
    void ToggleVibration();
    void SetSoundEnabled(bool enabled);
    void SetVibrationEnabled(bool enabled);

    /// Removes this copy of the panel.
    void ClosePanel();

private:
    bool started_ = false;  ///< switches move at once when the panel opens, animated afterwards

public:
    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(SettingsManager, soundButton, vibrationButton, soundDeactiveImage,
                        vibrationDeactiveImage, soundSwitch, vibrationSwitch, closeButton)
};

}  // namespace Tamber
