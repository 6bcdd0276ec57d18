#pragma once
// Sound out of the speakers: an SDL2 audio device whose callback pulls the game's mix from a
// MixingAudioBackend. Without a device the game keeps whatever back end it had.
#include <cstdint>

namespace bh {

class Game;
class MixingAudioBackend;

class AudioOutput {
 public:
  AudioOutput() = default;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;
  ~AudioOutput() { Close(); }

  /// Opens the default output device and makes a mixer feeding it the game's audio back end.
  /// False (and the game keeps its current back end) when no device opens.
  bool Open(Game& game);
  /// Stops the device; the mixer stays the game's back end (it is owned there) but is no longer pulled.
  void Close();

  bool IsOpen() const { return device_ != 0; }

 private:
  std::uint32_t device_ = 0;  // SDL_AudioDeviceID
  MixingAudioBackend* mixer_ = nullptr;  // owned by the game's AudioSystem
  bool subsystemStarted_ = false;
};

}  // namespace bh
