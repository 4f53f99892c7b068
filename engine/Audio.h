#pragma once

#include <string>

#include "engine/Object.h"
#include "engine/SceneFields.h"

namespace engine {

/// A sound played this frame, for the host to mix.
struct SoundPlay {
    std::string clip;
    float volume;
};

/// Plays sound clips, addressed by name (the clip files live in assets/sounds).
class AudioSource : public Component {
public:
    std::string clip;
    float volume = 1;
    bool mute = false;
    ENGINE_SCENE_FIELDS(AudioSource, clip, volume, mute)
    /// Plays `clipName` once at volume × scale; a muted source plays nothing.
    void PlayOneShot(const std::string& clipName, float volumeScale = 1);
    void Play() { PlayOneShot(clip); }
};

}  // namespace engine
