/*
 * Turns a play request into a sound record with clip name and volume.
 */
#include "engine/Audio.h"

#include "engine/RuntimeApi.h"

namespace engine {

void AudioSource::PlayOneShot(const std::string& clipName, float volumeScale) {
    if (mute || clipName.empty()) return;
    runtime().RecordSound({clipName, volume * volumeScale});
}

}  // namespace engine
