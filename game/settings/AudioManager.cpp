/*
 * Turns OnPlaySound broadcasts into one-shot effects and the sound setting into a volume: muting
 * only sets both sources to 0, so effects still play, silently.
 */
#include "game/settings/AudioManager.h"

#include <string>

#include "game/settings/SettingsManager.h"

namespace Tamber {

void AudioManager::OnEnable() {
    EventManager::AddHandler(GameEvent::OnPlaySound, Handler1(this, &AudioManager::OnPlaySound));
}

void AudioManager::Start() {
    // Reading comes first, because until then the flag may still hold its default of on.
    SettingsManager::ReadStoredSettings();
    SetVolume(SettingsManager::IsSoundEnabled() ? 1.0f : 0.0f);
}

void AudioManager::OnDisable() {
    // The bus holds a raw pointer to this component, so the handler must not outlive it.
    EventManager::RemoveHandler(GameEvent::OnPlaySound, Handler1(this, &AudioManager::OnPlaySound));
}

void AudioManager::OnPlaySound(const EventArg& value) {
    const auto* clipName = std::any_cast<std::string>(&value);
    if (!clipName || !audioPlay) return;
    // A one-shot, so that overlapping effects do not cut each other off.
    audioPlay->clip = *clipName;
    audioPlay->PlayOneShot(audioPlay->clip);
}

void AudioManager::SetVolume(float volume) {
    if (audioPlay) audioPlay->volume = volume;
    if (soundPlay) soundPlay->volume = volume;
}

}  // namespace Tamber
