/*
 * Lists the sources that have voices and steps them twice a frame: BeginFrame moves their clips on
 * and drops those that fell silent, EndFrame sends changed values to the back end. Sources join
 * through Track when a voice starts, listeners when they are enabled. Placement works out gain and
 * pan from the active listener, both for a starting voice and for Sync.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Game.h"

namespace bh {

AudioSystem::AudioSystem(Game& game) : game_(game) {}

AudioSystem::~AudioSystem() = default;

AudioSystem& AudioSystem::Of(Game& game) {
  if (AudioSystem* s = game.FindSystem<AudioSystem>()) return *s;
  return *game.AddSystem(std::make_unique<AudioSystem>(game));
}

AudioBackend* AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
  backend_ = std::move(backend);
  if (backend_) {
    // Attach comes before any voice is announced to the new back end.
    backend_->Attach(game_.Time());
    for (auto& h : sources_)
      if (AudioSource* s = h.Get()) s->Announce(*backend_);
  }
  return backend_.get();
}

void AudioSystem::SetListenerVolume(float volume) {
  listenerVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

AudioListener* AudioSystem::ActiveListener() const {
  for (auto& h : listeners_)
    if (AudioListener* l = h.Get(); l && l->IsActiveAndEnabled()) return l;
  return nullptr;
}

void AudioSystem::AddListener(AudioListener& listener) {
  for (auto& h : listeners_)
    if (h == &listener) return;
  listeners_.emplace_back(&listener);
}

void AudioSystem::RemoveListener(AudioListener& listener) {
  // Handles that have gone null are swept out along the way.
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                  [&](const Handle<AudioListener>& h) { return !h || h == &listener; }),
                   listeners_.end());
}

void AudioSystem::Track(AudioSource& source) {
  // The flag keeps a source on the list once; BeginFrame clears it on dropping the source, so it
  // can join again.
  if (source.play_.tracked) return;
  source.play_.tracked = true;
  sources_.emplace_back(&source);
}

int AudioSystem::PlayingSourceCount() const {
  int n = 0;
  for (auto& h : sources_)
    if (AudioSource* s = h.Get(); s && s->HasVoices()) ++n;
  return n;
}

int AudioSystem::VoiceCount() const {
  int n = 0;
  for (auto& h : sources_)
    if (AudioSource* s = h.Get()) n += (s->play_.main.id != 0) + static_cast<int>(s->play_.oneShots.size());
  return n;
}

void AudioSystem::Placement(const AudioSource& source, float& gain, float& pan) const {
  gain = source.ignoreListenerVolume ? 1.0f : listenerVolume_;
  pan = 0.0f;
  const float blend = std::isfinite(source.spatialBlend) ? std::clamp(source.spatialBlend, 0.0f, 1.0f) : 0.0f;
  if (blend <= 0.0f) return;
  AudioListener* listener = ActiveListener();
  if (!listener) return;
  const Transform* ears = listener->GetTransform();
  const Vector3 offset = source.GetTransform()->GetPosition() - ears->GetPosition();
  const float distance = offset.Magnitude();
  // These floors keep both fades from dividing by zero.
  const float minD = std::max(source.minDistance, 1e-4f);
  const float maxD = std::max(source.maxDistance, minD);
  // Linear between 1 and 11 m gives 0.5 at 6 m; logarithmic with a minDistance of 2 m gives 0.25
  // at 8 m.
  float fade = 1.0f;
  if (source.rolloffMode == AudioRolloffMode::Linear)
    fade = maxD > minD ? std::clamp((maxD - distance) / (maxD - minD), 0.0f, 1.0f) : (distance <= minD ? 1.0f : 0.0f);
  else
    fade = minD / std::clamp(distance, minD, maxD);
  // A half blend applies half the loss: fade 0.2 becomes a factor of 0.6.
  gain *= 1.0f + (fade - 1.0f) * blend;
  // Positive pans right. A source on top of the listener has no direction and stays centred.
  if (distance > 1e-5f) pan = blend * Vector3::Dot(ears->Right(), offset / distance);
}

void AudioSystem::BeginFrame() {
  const double dt = game_.Time().unscaledDeltaTime;
  // 'w' trails 'r', so kept handles move down in order and the rest is cut off.
  size_t w = 0;
  for (size_t r = 0; r < sources_.size(); ++r) {
    AudioSource* s = sources_[r].Get();
    if (!s) continue;
    if (!s->Advance(dt, listenerPaused_)) {
      s->play_.tracked = false;
      continue;
    }
    sources_[w++] = sources_[r];
  }
  sources_.resize(w);
}

void AudioSystem::EndFrame() {
  if (!backend_) return;
  for (auto& h : sources_)
    if (AudioSource* s = h.Get()) s->Sync(backend_.get(), *this);
  backend_->EndFrame();
}

}  // namespace bh
