/*
 * Follows the sound and vibration settings from storage to what the player sees and hears. A test
 * may store values first, then adds the audio manager, opens the panel, and clicks or calls the
 * setters; results are read from source volumes, the off markers, the stored keys and the recorded
 * vibration calls. The order counts, because stored values are taken up when the manager and the
 * panel start. Sound can therefore be muted before a panel has been opened.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "engine/Audio.h"
#include "engine/RuntimeApi.h"
#include "game/settings/AudioManager.h"
#include "game/settings/SettingsManager.h"
#include "platform/MemoryStorage.h"
#include "platform/scripted/ScriptedVibration.h"
#include "store/PlayerPrefsPro.h"

namespace Tamber {
namespace {

// A game scene with an audio manager and two sources; the panel is opened as the settings
// button opens it, built from parts the way the template lays them out.
class SettingsManagerTest : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so both services exist here although they are
    // declared further down.
    SettingsManagerTest() {
        rt.SetService<platform::KeyValueStorage>(storage);
        rt.SetService<platform::Vibration>(vibration);
    }

    // Kept out of the constructor so that a test can run without an audio manager.
    void AddAudio() {
        rt.BeginBuild();
        engine::GameObject& obj = rt.CreateObject("AudioManager");
        audio = &obj.AddComponent<AudioManager>();
        audio->audioPlay = &rt.CreateObject("AudioPlay", &obj).AddComponent<engine::AudioSource>();
        audio->soundPlay = &rt.CreateObject("SoundPlay", &obj).AddComponent<engine::AudioSource>();
        rt.EndBuild();
        Frame();
    }

    // Parts are assigned between BeginBuild and EndBuild, and the frame afterwards lets the panel
    // start with them in place. The panel member is replaced on each call and points to the newest
    // one.
    SettingsManager& OpenPanel() {
        rt.BeginBuild();
        engine::GameObject& root = rt.CreateObject("SettingsPanel");
        panel = &root.AddComponent<SettingsManager>();
        engine::GameObject& sound = rt.CreateObject("SoundSwitch", &root);
        panel->soundButton = &sound.AddComponent<engine::Button>();
        panel->soundSwitch = &sound.AddComponent<ToggleSwitch>();
        panel->soundSwitch->handle = &rt.CreateObject("Handle", &sound).AddComponent<engine::RectTransform>();
        panel->soundDeactiveImage = rt.CreateObject("SoundDeactive", &sound);
        engine::GameObject& vib = rt.CreateObject("VibrationSwitch", &root);
        panel->vibrationButton = &vib.AddComponent<engine::Button>();
        panel->vibrationDeactiveImage = rt.CreateObject("VibrationDeactive", &vib);
        panel->closeButton = &rt.CreateObject("Close", &root).AddComponent<engine::Button>();
        rt.EndBuild();
        Frame();
        return *panel;
    }

    // Writes past the panel, so call it before creating the manager or panel that should pick the
    // value up.
    void Store(const std::string& key, int value) {
        PlayerPrefsPro::SetInt(key, value);
        PlayerPrefsPro::Save();
    }
    void Frame() { rt.Step(1.0f / 60); }
    float AudioVolume() const { return audio->audioPlay->volume; }
    float SoundVolume() const { return audio->soundPlay->volume; }
    bool SoundMarker() const { return panel->soundDeactiveImage->activeSelf(); }
    bool VibrationMarker() const { return panel->vibrationDeactiveImage->activeSelf(); }
    long Pops() const { return std::count(vibration->calls.begin(), vibration->calls.end(), "VibratePop"); }

    engine::Runtime rt{5};
    std::shared_ptr<platform::MemoryStorage> storage = std::make_shared<platform::MemoryStorage>();
    std::shared_ptr<platform::ScriptedVibration> vibration = std::make_shared<platform::ScriptedVibration>();
    AudioManager* audio = nullptr;
    SettingsManager* panel = nullptr;
};

TEST_F(SettingsManagerTest, FreshInstallShowsBothOnAndNoMarker) {
    AddAudio();
    OpenPanel();
    EXPECT_TRUE(SettingsManager::IsSoundEnabled());
    EXPECT_TRUE(SettingsManager::IsVibrationEnabled());
    EXPECT_FALSE(SoundMarker());
    EXPECT_FALSE(VibrationMarker());
    EXPECT_TRUE(panel->soundSwitch->isToggled);
    EXPECT_EQ(AudioVolume(), 1);
    // The vibration package is set up when the panel starts.
    EXPECT_EQ(vibration->calls.front(), "Init");
}

TEST_F(SettingsManagerTest, SoundOffMutesBothSourcesAndIsStored) {
    AddAudio();
    OpenPanel();
    // Setup may have flushed already, so the check below is relative to this baseline: one click,
    // one more flush.
    int flushes = storage->FlushCount();

    ASSERT_TRUE(panel->soundButton->Click());
    EXPECT_FALSE(SettingsManager::IsSoundEnabled());
    EXPECT_EQ(AudioVolume(), 0);
    EXPECT_EQ(SoundVolume(), 0);
    EXPECT_TRUE(SoundMarker());
    EXPECT_FALSE(VibrationMarker());
    EXPECT_FALSE(panel->soundSwitch->isToggled);
    // The default is 1, so only a stored 0 can satisfy this; a missing key would read as 1.
    EXPECT_EQ(PlayerPrefsPro::GetInt("SoundEnabled", 1), 0);
    EXPECT_EQ(storage->FlushCount(), flushes + 1);

    ASSERT_TRUE(panel->soundButton->Click());
    EXPECT_EQ(AudioVolume(), 1);
    EXPECT_EQ(SoundVolume(), 1);
    EXPECT_FALSE(SoundMarker());
    EXPECT_EQ(PlayerPrefsPro::GetInt("SoundEnabled", 1), 1);
}

TEST_F(SettingsManagerTest, StoredSettingsApplyWhenTheGameSceneStarts) {
    Store("SoundEnabled", 0);
    Store("VibrationEnabled", 7);  // anything but 1 reads as off
    AddAudio();
    EXPECT_FALSE(SettingsManager::IsSoundEnabled());
    EXPECT_FALSE(SettingsManager::ShouldVibrate());
    EXPECT_EQ(AudioVolume(), 0);
    EXPECT_EQ(SoundVolume(), 0);

    // The volumes were already right without a panel; opening one must show the same state.
    OpenPanel();
    EXPECT_TRUE(SoundMarker());
    EXPECT_TRUE(VibrationMarker());
    EXPECT_FALSE(panel->soundSwitch->isToggled);
    // Off is the mirror image of on: the handle sits at minus handleOnPosX.
    EXPECT_EQ(panel->soundSwitch->handle->anchoredPosition.x, -panel->soundSwitch->handleOnPosX);
}

TEST_F(SettingsManagerTest, SwitchingVibrationOnPopsOnlyWithAVibrator) {
    for (bool hasVibrator : {true, false}) {
        SCOPED_TRACE(hasVibrator ? "vibrator" : "no vibrator");
        // Each round starts with an empty call list, vibration stored as off and a fresh panel, so
        // the first click switches on.
        vibration->calls.clear();
        vibration->hasVibrator = hasVibrator;
        Store("VibrationEnabled", 0);
        OpenPanel();
        ASSERT_TRUE(panel->vibrationButton->Click());
        EXPECT_TRUE(SettingsManager::IsVibrationEnabled());
        EXPECT_FALSE(VibrationMarker());
        EXPECT_EQ(PlayerPrefsPro::GetInt("VibrationEnabled", 0), 1);
        EXPECT_EQ(Pops(), hasVibrator ? 1 : 0);

        ASSERT_TRUE(panel->vibrationButton->Click());
        EXPECT_FALSE(SettingsManager::IsVibrationEnabled());
        EXPECT_TRUE(VibrationMarker());
        // Switching off adds no pop, so the count stays at what the first click left.
        EXPECT_EQ(Pops(), hasVibrator ? 1 : 0);
    }
}

TEST_F(SettingsManagerTest, SettingTheCurrentValueDoesNothing) {
    AddAudio();
    OpenPanel();
    // Half volume serves as a marker, since applying the enabled setting would write 1; if it
    // survives, the source was not touched.
    audio->audioPlay->volume = 0.5f;
    int flushes = storage->FlushCount();

    panel->SetSoundEnabled(true);
    panel->SetVibrationEnabled(true);
    EXPECT_EQ(storage->FlushCount(), flushes);
    EXPECT_EQ(AudioVolume(), 0.5f);

    panel->SetSoundEnabled(false);
    EXPECT_EQ(storage->FlushCount(), flushes + 1);
    EXPECT_EQ(AudioVolume(), 0);
    EXPECT_TRUE(SoundMarker());
}

TEST_F(SettingsManagerTest, WithoutAudioManagerTheSettingIsStillStored) {
    OpenPanel();
    // The panel warns while it opens; toggling afterwards still writes the key and shows the
    // marker.
    ASSERT_TRUE(rt.log().Contains(engine::LogSeverity::Warning,
                                  "AudioManager not found in scene. Sound settings cannot be applied."));
    panel->ToggleSound();
    EXPECT_EQ(PlayerPrefsPro::GetInt("SoundEnabled", 1), 0);
    EXPECT_TRUE(SoundMarker());
}

TEST_F(SettingsManagerTest, TheCloseButtonRemovesThePanel) {
    AddAudio();
    SettingsManager& opened = OpenPanel();
    // The id is taken while the panel exists, since the reference dangles once the object is
    // removed.
    engine::ObjectId id = opened.gameObject().Id();
    ASSERT_TRUE(panel->closeButton->Click());
    // Removal completes with the frame, so the id is checked after it.
    Frame();
    EXPECT_FALSE(rt.IsAlive(id));
    // The settings outlive the panel.
    EXPECT_TRUE(SettingsManager::IsSoundEnabled());
}

}  // namespace
}  // namespace Tamber
