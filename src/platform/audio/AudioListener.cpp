/*
 * Forwards the listener's static settings and its enable and disable events to the game's
 * AudioSystem, which holds the state. Reads and removal only look the system up; writes and
 * enabling add it when it is absent.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioSystem.h"

namespace bh {

bool AudioListener::GetPause(Game& game) {
  AudioSystem* s = game.FindSystem<AudioSystem>();
  return s && s->IsListenerPaused();
}

void AudioListener::SetPause(bool paused, Game& game) { AudioSystem::Of(game).SetListenerPaused(paused); }

float AudioListener::GetVolume(Game& game) {
  AudioSystem* s = game.FindSystem<AudioSystem>();
  return s ? s->ListenerVolume() : 1.0f;
}

void AudioListener::SetVolume(float volume, Game& game) { AudioSystem::Of(game).SetListenerVolume(volume); }

void AudioListener::OnEnable() { AudioSystem::Of(GetGame()).AddListener(*this); }

void AudioListener::OnDisable() {
  if (AudioSystem* s = GetGame().FindSystem<AudioSystem>()) s->RemoveListener(*this);
}

}  // namespace bh
