#pragma once

#include "engine/Audio.h"
#include "engine/RuntimeApi.h"
#include "engine/SceneFields.h"
#include "game/state/EventManager.h"

namespace Tamber {

/// Plays the sound effect named by every OnPlaySound broadcast, and applies the stored sound
/// setting when the game scene starts, so a muted game stays muted before the settings panel
/// is first opened.
class AudioManager : public engine::Component {
public:
    engine::Ref<engine::AudioSource> audioPlay;  ///< plays the effects
    engine::Ref<engine::AudioSource> soundPlay;  ///< a second source whose volume follows the setting

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;

    /// Plays the clip named by `value` once; a value that is not a string is ignored.
    void OnPlaySound(const EventArg& value);

    /// Sets the volume of both sources (each if present).
    void SetVolume(float volume);

    /// The fields a scene or template file may set.
    ENGINE_SCENE_FIELDS(AudioManager, audioPlay, soundPlay)
};

}  // namespace Tamber
