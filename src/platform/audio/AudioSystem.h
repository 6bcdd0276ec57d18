#pragma once
// The game's audio service: advances every playing voice on real time at the start of each frame
// (so a non-looping clip stops playing at its length even while the time scale is 0), holds the
// listener's global pause and volume, and at the end of each frame sends the changes of the frame
// to the back end. Added to a game on first use; without a back end the model runs silently.
#include <memory>
#include <vector>

#include "platform/audio/AudioBackend.h"
#include "platform/core/GameSystem.h"
#include "platform/core/Object.h"

namespace bh {

class AudioListener;
class AudioSource;
class Game;

class AudioSystem final : public GameSystem {
 public:
  explicit AudioSystem(Game& game);
  ~AudioSystem() override;
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  /// The game's audio system, added on first use.
  static AudioSystem& Of(Game& game);

  /// Where voices go from now on (null: nowhere). Voices already playing are started on it at
  /// their current positions. Returns the new back end.
  AudioBackend* SetBackend(std::unique_ptr<AudioBackend> backend);
  AudioBackend* Backend() const { return backend_.get(); }
  template <class T>
  T* BackendAs() const {
    return dynamic_cast<T*>(backend_.get());
  }

  /// The listener's global pause: every source except those with ignoreListenerPause holds.
  bool IsListenerPaused() const { return listenerPaused_; }
  void SetListenerPaused(bool paused) { listenerPaused_ = paused; }
  /// Global gain of every source without ignoreListenerVolume [Limits: 0..1, clamped].
  float ListenerVolume() const { return listenerVolume_; }
  void SetListenerVolume(float volume);
  /// The listener 3D sounds are heard from: the first enabled one, or null.
  AudioListener* ActiveListener() const;

  /// Sources with at least one voice.
  int PlayingSourceCount() const;
  /// Voices playing or paused (main clips and one-shots).
  int VoiceCount() const;

  void BeginFrame() override;
  void EndFrame() override;

 private:
  friend class AudioSource;
  friend class AudioListener;
  VoiceId NextVoiceId() { return nextVoice_++; }
  void Track(AudioSource& source);
  void AddListener(AudioListener& listener);
  void RemoveListener(AudioListener& listener);
  /// The gain (listener volume and distance fade) and pan of a source as heard now.
  void Placement(const AudioSource& source, float& gain, float& pan) const;

  Game& game_;
  std::unique_ptr<AudioBackend> backend_;
  std::vector<Handle<AudioSource>> sources_;
  std::vector<Handle<AudioListener>> listeners_;
  bool listenerPaused_ = false;
  float listenerVolume_ = 1.0f;
  VoiceId nextVoice_ = 1;
};

}  // namespace bh
