#include "app/desktop/AudioOutput.h"

#include <SDL.h>

#include <cstring>
#include <string>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/MixingAudioBackend.h"
#include "platform/core/Game.h"
#include "platform/log/Log.h"

namespace bh {
namespace {

/// The game's audio back end while a device plays: forwards every command to the shared mixer.
class DeviceBackend final : public AudioBackend {
 public:
  explicit DeviceBackend(std::shared_ptr<MixingAudioBackend> mixer) : mixer_(std::move(mixer)) {}
  void Attach(const GameTime& time) override { mixer_->Attach(time); }
  void StartVoice(const VoiceStart& voice) override { mixer_->StartVoice(voice); }
  void StopVoice(VoiceId id) override { mixer_->StopVoice(id); }
  void EndVoice(VoiceId id) override { mixer_->EndVoice(id); }
  void SetVoiceVolume(VoiceId id, float volume) override { mixer_->SetVoiceVolume(id, volume); }
  void SetVoicePitch(VoiceId id, float pitch) override { mixer_->SetVoicePitch(id, pitch); }
  void SetVoicePaused(VoiceId id, bool paused) override { mixer_->SetVoicePaused(id, paused); }
  void SetVoicePan(VoiceId id, float pan) override { mixer_->SetVoicePan(id, pan); }
  void SeekVoice(VoiceId id, double position) override { mixer_->SeekVoice(id, position); }
  void EndFrame() override { mixer_->EndFrame(); }

 private:
  std::shared_ptr<MixingAudioBackend> mixer_;
};

}  // namespace

void AudioOutput::Callback(void* user, std::uint8_t* stream, int bytes) {
  auto* self = static_cast<AudioOutput*>(user);
  const size_t frames = static_cast<size_t>(bytes) / (sizeof(float) * static_cast<size_t>(self->channels_));
  // SDL does not clear the buffer; the mixer adds nothing past what it writes, so start silent.
  std::memset(stream, 0, static_cast<size_t>(bytes));
  if (self->mixer_) self->mixer_->Mix(reinterpret_cast<float*>(stream), frames);
}

bool AudioOutput::Open(Game& game) {
  Close();
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      LogInfo(std::string("No sound: ") + SDL_GetError());
      return false;
    }
    subsystemStarted_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioOutput::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Only the channel count may differ from what was asked; SDL converts rate and format.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device == 0) {
    LogInfo(std::string("No sound device: ") + SDL_GetError());
    if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemStarted_ = false;
    return false;
  }
  channels_ = have.channels == 1 ? 1 : 2;
  if (have.channels > 2) {
    // More than stereo: ask SDL to down-mix from stereo instead.
    SDL_CloseAudioDevice(device);
    const SDL_AudioDeviceID stereo = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (stereo == 0) {
      LogInfo(std::string("No sound device: ") + SDL_GetError());
      if (subsystemStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
      subsystemStarted_ = false;
      return false;
    }
    device_ = stereo;
    channels_ = 2;
  } else {
    device_ = device;
  }
  mixer_ = std::make_shared<MixingAudioBackend>(want.freq, channels_);
  AudioSystem::Of(game).SetBackend(std::make_unique<DeviceBackend>(mixer_));
  SDL_PauseAudioDevice(device_, 0);
  const char* driver = SDL_GetCurrentAudioDriver();
  LogInfo(std::string("Sound: ") + (driver ? driver : "?") + ", " + std::to_string(want.freq) + " Hz, " +
          std::to_string(channels_) + " channel(s), " + std::to_string(have.samples) + "-frame buffer");
  return true;
}

void AudioOutput::Close() {
  if (device_ != 0) {
    // Closing waits for a running callback, so the mixer is not released under it.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  mixer_.reset();
  if (subsystemStarted_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemStarted_ = false;
  }
}

}  // namespace bh
