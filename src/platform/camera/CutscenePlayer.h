#pragma once
// Plays an authored cutscene: pose tracks for cameras and objects, activation tracks and timed
// signals, on game time (stretching with the time scale, frozen at 0) or on real time. With
// playOnAwake it starts each time its object is shown. Subscribers hear once per playback when it
// stops: at its end, by Stop(), or when its object is hidden while it plays. The camera system
// advances it in the animation phase, so LateUpdate and the camera brain see the posed frame.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/camera/CutsceneTrack.h"
#include "platform/core/Component.h"

namespace bh {

enum class PlayState { Stopped, Playing, Paused };

/// What happens when playback reaches the end.
enum class CutsceneWrapMode {
  Hold,  // stops, keeping the last frame applied and the time at the end
  Loop,  // starts again from the beginning, never stopping by itself
  None,  // stops, rewinds to 0 and applies the activation tracks' post-playback states
};

enum class CutsceneTimeUpdate { GameTime, UnscaledGameTime };

class CutscenePlayer final : public Component {
  BH_COMPONENT(CutscenePlayer, Component)

 public:
  using StoppedCallback = std::function<void(CutscenePlayer&)>;
  using SubscriptionId = uint64_t;

  /// Plays from the start whenever the object is shown (and the component enabled).
  bool playOnAwake = true;
  CutsceneWrapMode wrapMode = CutsceneWrapMode::None;
  CutsceneTimeUpdate timeUpdateMode = CutsceneTimeUpdate::GameTime;
  /// Length in seconds; 0 or less: the time of the last key or signal.
  float duration = 0.0f;
  std::vector<CutsceneTrack> cameraTracks;
  std::vector<CutsceneTrack> objectTracks;
  std::vector<CutsceneActivationTrack> activationTracks;
  std::vector<CutsceneSignal> signals;

  static void DescribeFields(FieldBuilder<CutscenePlayer>& f) {
    f("playOnAwake", &CutscenePlayer::playOnAwake)("wrapMode", &CutscenePlayer::wrapMode)(
        "timeUpdateMode", &CutscenePlayer::timeUpdateMode)("duration", &CutscenePlayer::duration)(
        "cameraTracks", &CutscenePlayer::cameraTracks)("objectTracks", &CutscenePlayer::objectTracks)(
        "activationTracks", &CutscenePlayer::activationTracks)("signals", &CutscenePlayer::signals);
  }
  static void RegisterMethods(MethodTableBuilder<CutscenePlayer>& m) {
    m.Add("Play", &CutscenePlayer::Play);
    m.Add("Pause", &CutscenePlayer::Pause);
    m.Add("Resume", &CutscenePlayer::Resume);
    m.Add("Stop", &CutscenePlayer::Stop);
  }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  /// Starts playing (from the start when stopped at the end, else from the current time), or
  /// resumes when paused; applies the current frame at once. Refused with a warning while the
  /// object is hidden.
  void Play();
  /// Holds playback at the current time.
  void Pause();
  /// Continues a paused playback.
  void Resume();
  /// Ends playback: rewinds to 0, applies post-playback states and notifies the subscribers
  /// (nothing when already stopped).
  void Stop();
  /// Applies the frame at the current time without playing.
  void Evaluate();

  /// Seconds into the cutscene.
  double GetTime() const { return time_; }
  /// Moves the playhead (clamped to [0, duration]); applied at the next update or Evaluate.
  void SetTime(double seconds);
  double GetDuration() const;
  PlayState GetState() const { return state_; }
  bool IsPlaying() const { return state_ == PlayState::Playing; }

  /// Adds a listener told once each time playback stops; returns its id.
  SubscriptionId SubscribeStopped(StoppedCallback callback);
  /// Removes a listener (also from inside a notification); unknown ids are ignored.
  void UnsubscribeStopped(SubscriptionId id);
  size_t StoppedSubscriberCount() const { return stopped_.list.size(); }

  /// Moves playback on by one frame; the camera system calls it each frame.
  void Advance(float deltaTime, float unscaledDeltaTime);

 private:
  struct Subscriber {
    SubscriptionId id;
    StoppedCallback callback;
  };
  // Listeners belong to one player: a copy (spawning) starts without any.
  struct Subscribers {
    std::vector<Subscriber> list;
    SubscriptionId nextId = 1;
    Subscribers() = default;
    Subscribers(const Subscribers&) {}
    Subscribers& operator=(const Subscribers&) { return *this; }
  };
  void Prepare();
  void ApplyPoses(double t) const;
  void ApplyActivation(double t);
  void FireSignals(double from, double to, bool includeFrom);
  void ApplyPostPlayback();
  void EndPlayback(bool rewind);
  bool StillPlaying(uint64_t serial) const { return serial == serial_ && state_ == PlayState::Playing; }

  PlayState state_ = PlayState::Stopped;
  double time_ = 0.0;
  uint64_t serial_ = 0;  // changes whenever playback stops, so loops notice callbacks that stop it
  Subscribers stopped_;
  std::vector<signed char> activationStart_;  // each activation target's state when playback began
};

}  // namespace bh

BH_ENUM_NAMES(bh::PlayState, {"Stopped", 0}, {"Playing", 1}, {"Paused", 2});
BH_ENUM_NAMES(bh::CutsceneWrapMode, {"Hold", 0}, {"Loop", 1}, {"None", 2});
BH_ENUM_NAMES(bh::CutsceneTimeUpdate, {"GameTime", 0}, {"UnscaledGameTime", 1});
