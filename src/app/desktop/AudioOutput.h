#pragma once
// Sound out of the speakers: an SDL2 audio device whose callback pulls the game's mix from a
// software mixer. The mixer is shared between the game's audio back end and the device callback,
// so neither a replaced back end nor a destroyed game can leave the callback reading freed memory.
#include <cstdint>
#include <memory>

namespace bh {

class Game;
class MixingAudioBackend;

class AudioOutput {
 public:
  AudioOutput() = default;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;
  ~AudioOutput() { Close(); }

  /// Opens the default output device (float samples, 48 kHz, stereo when offered) and makes a
  /// mixer feeding it the game's audio back end. False (and the game keeps its current back end)
  /// when no device opens. Opening again first closes the open device.
  bool Open(Game& game);
  /// Stops the device and waits for its callback to finish. The game keeps the mixer as its back
  /// end (voices are still tracked, nothing is heard).
  void Close();

  bool IsOpen() const { return device_ != 0; }
  /// The mixer the device pulls from while open, else null.
  MixingAudioBackend* Mixer() const { return mixer_.get(); }

 private:
  static void Callback(void* user, std::uint8_t* stream, int bytes);

  std::uint32_t device_ = 0;  // SDL_AudioDeviceID
  int channels_ = 2;
  std::shared_ptr<MixingAudioBackend> mixer_;
  bool subsystemStarted_ = false;
};

}  // namespace bh
