/*
 * Plays a cutscene by moving a playhead, applying poses and then activation at the new time, and
 * firing the signals passed on the way. Play records the targets' active states, Advance moves the
 * time, and EndPlayback stops, changes the serial and tells the listeners. Activation changes and
 * signals can run code that stops or restarts this player, so the steps after them first compare
 * the serial they started with. Prepare must have sorted the keys before a frame is applied.
 */
#include "platform/camera/CutscenePlayer.h"

#include <algorithm>
#include <cmath>

#include "platform/camera/CameraSystem.h"
#include "platform/core/Game.h"

namespace bh {

void CutscenePlayer::Awake() {
  // A copy of a playing cutscene (spawning) starts from the beginning like any other.
  state_ = PlayState::Stopped;
  time_ = 0.0;
  Prepare();
  // A signal naming a method nobody has is reported once, here, rather than skipped in silence.
  for (const CutsceneSignal& signal : signals)
    for (const EventCall& call : signal.reaction.calls) {
      GameObject* target = call.target.Get();
      if (!target) {
        GetGame().GetLog().Warning(fmt::format("Cutscene '{}': the signal at {} s has no target for '{}'", GetName(),
                                               signal.time, call.method));
        continue;
      }
      bool found = false;
      for (const auto& c : target->Components()) found = found || c->GetMethodTable().Find(call.method) != nullptr;
      if (!found)
        GetGame().GetLog().Warning(fmt::format("Cutscene '{}': no component of '{}' has the method '{}'", GetName(),
                                               target->GetName(), call.method));
    }
}

void CutscenePlayer::OnEnable() {
  CameraSystem::Of(GetGame()).AddCutscene(*this);
  if (playOnAwake) {
    // Play alone would start from wherever the playhead was left, for example by SetTime.
    time_ = 0.0;
    Play();
  }
}

void CutscenePlayer::OnDisable() {
  Stop();
  // FindSystem rather than Of, so that disabling a player doesn't add a camera system to the game.
  if (CameraSystem* system = GetGame().FindSystem<CameraSystem>()) system->RemoveCutscene(*this);
}

void CutscenePlayer::Prepare() {
  for (CutsceneTrack& t : cameraTracks) t.SortKeys();
  for (CutsceneTrack& t : objectTracks) t.SortKeys();
  for (CutsceneActivationTrack& t : activationTracks) t.SortKeys();
  // The stable sort keeps signals of equal time in their authored order, which is also the order
  // they fire in.
  std::stable_sort(signals.begin(), signals.end(),
                   [](const CutsceneSignal& a, const CutsceneSignal& b) { return a.time < b.time; });
}

double CutscenePlayer::GetDuration() const {
  // A set duration wins even over longer tracks: with a duration of 3 and a last key at 5,
  // playback ends at 3.
  if (duration > 0.0f) return duration;
  float end = 0.0f;
  for (const CutsceneTrack& t : cameraTracks) end = std::max(end, t.EndTime());
  for (const CutsceneTrack& t : objectTracks) end = std::max(end, t.EndTime());
  for (const CutsceneActivationTrack& t : activationTracks) end = std::max(end, t.EndTime());
  for (const CutsceneSignal& s : signals) end = std::max(end, s.time);
  return end;
}

void CutscenePlayer::SetTime(double seconds) { time_ = std::clamp(seconds, 0.0, GetDuration()); }

void CutscenePlayer::Play() {
  if (state_ == PlayState::Playing) return;
  if (!IsActiveAndEnabled()) {
    GetGame().GetLog().Warning(
        fmt::format("Cutscene '{}' can't play while its object is hidden or the player disabled", GetName()));
    return;
  }
  // A resume keeps the activation states recorded at the start and skips the signals at the
  // current time, which would otherwise fire twice.
  const bool resuming = state_ == PlayState::Paused;
  state_ = PlayState::Playing;
  const uint64_t serial = serial_;
  if (!resuming) {
    Prepare();
    if (time_ >= GetDuration()) time_ = 0.0;
    activationStart_.clear();
    for (const CutsceneActivationTrack& t : activationTracks) {
      const GameObject* go = t.target.Get();
      // A missing target still stores a 0, because this list is read by the index of its track.
      activationStart_.push_back(go && go->ActiveSelf() ? 1 : 0);
    }
  }
  ApplyPoses(time_);
  ApplyActivation(time_);
  // Signals exactly at the start time fire here; the next Advance would miss them, since its range
  // leaves out its own start.
  if (!resuming && StillPlaying(serial)) FireSignals(time_, time_, true);
}

void CutscenePlayer::Pause() {
  if (state_ == PlayState::Playing) state_ = PlayState::Paused;
}

void CutscenePlayer::Resume() {
  if (state_ == PlayState::Paused) Play();
}

void CutscenePlayer::Stop() {
  if (state_ == PlayState::Stopped) return;
  EndPlayback(true);
}

void CutscenePlayer::Evaluate() {
  ApplyPoses(time_);
  ApplyActivation(time_);
}

void CutscenePlayer::Advance(float deltaTime, float unscaledDeltaTime) {
  if (state_ != PlayState::Playing) return;
  const double step = timeUpdateMode == CutsceneTimeUpdate::UnscaledGameTime ? unscaledDeltaTime : deltaTime;
  if (!(step > 0.0)) return;  // a time scale of 0 holds the cutscene where it is
  const double end = GetDuration();
  const double previous = time_;
  double next = previous + step;
  const uint64_t serial = serial_;

  // A loop of length 0 can't wrap, as fmod by 0 gives NaN, so it takes the ordinary end branch
  // below and stops.
  if (wrapMode == CutsceneWrapMode::Loop && end > 0.0) {
    if (next >= end) {
      // The signals up to the end fire before the wrap, then those from the start.
      FireSignals(previous, end, false);
      if (!StillPlaying(serial)) return;
      // With an end of 10, a step of 1 from 9.5 reaches 10.5 and wraps to 0.5. Signals in (9.5,
      // 10] have fired by now; those in [0, 0.5] follow once the new frame is applied.
      next = std::fmod(next, end);
      time_ = next;
      ApplyPoses(next);
      ApplyActivation(next);
      if (StillPlaying(serial)) FireSignals(0.0, next, true);
      return;
    }
  } else if (next >= end) {
    // The playhead lands exactly on the end, and the last frame is applied before its signals
    // fire, so reactions see the final poses.
    time_ = end;
    ApplyPoses(end);
    ApplyActivation(end);
    if (!StillPlaying(serial)) return;
    FireSignals(previous, end, false);
    if (!StillPlaying(serial)) return;
    EndPlayback(wrapMode == CutsceneWrapMode::None);
    return;
  }
  time_ = next;
  ApplyPoses(next);
  ApplyActivation(next);
  if (StillPlaying(serial)) FireSignals(previous, next, false);
}

void CutscenePlayer::ApplyPoses(double t) const {
  const float at = static_cast<float>(t);
  for (const CutsceneTrack& track : cameraTracks) track.Apply(at);
  for (const CutsceneTrack& track : objectTracks) track.Apply(at);
}

void CutscenePlayer::ApplyActivation(double t) {
  const float at = static_cast<float>(t);
  for (size_t i = 0; i < activationTracks.size(); ++i) {
    const CutsceneActivationTrack& track = activationTracks[i];
    GameObject* go = track.target.Get();
    if (!go || track.keys.empty()) continue;
    // Before its first key a track gives the state recorded when playback began, or the current
    // one if nothing was recorded for it.
    const bool before = i < activationStart_.size() ? activationStart_[i] != 0 : go->ActiveSelf();
    go->SetActive(track.StateAt(at, before));
  }
}

// The range is (from, to], so a signal on a frame boundary fires once: at 2 s it belongs to the
// step from 1 to 2, not to the one from 2 to 3. includeFrom closes the range for a start or a
// wrap.
void CutscenePlayer::FireSignals(double from, double to, bool includeFrom) {
  const uint64_t serial = serial_;
  // Over a copy of the times: a reaction may stop this player or change its signals.
  std::vector<const GameEvent*> due;
  for (const CutsceneSignal& s : signals)
    if ((s.time > from || (includeFrom && s.time >= from)) && s.time <= to) due.push_back(&s.reaction);
  std::vector<GameEvent> copies;
  // The pointers in due lead into signals and would dangle if a reaction resized it, so all events
  // are copied before the first one is invoked.
  copies.reserve(due.size());
  for (const GameEvent* e : due) copies.push_back(*e);
  for (const GameEvent& e : copies) {
    if (!StillPlaying(serial)) return;
    e.Invoke();
  }
}

void CutscenePlayer::ApplyPostPlayback() {
  for (size_t i = 0; i < activationTracks.size(); ++i) {
    const CutsceneActivationTrack& track = activationTracks[i];
    GameObject* go = track.target.Get();
    if (!go) continue;
    switch (track.postPlayback) {
      case CutscenePostPlayback::Active:
        go->SetActive(true);
        break;
      case CutscenePostPlayback::Inactive:
        go->SetActive(false);
        break;
      case CutscenePostPlayback::Revert:
        if (i < activationStart_.size()) go->SetActive(activationStart_[i] != 0);
        break;
      case CutscenePostPlayback::LeaveAsIs:
        break;
    }
  }
}

void CutscenePlayer::EndPlayback(bool rewind) {
  // Set before anything else runs: if a post-playback state or a listener leads back to Stop, it
  // returns at once and nobody is told twice.
  state_ = PlayState::Stopped;
  // The state alone wouldn't show a stop followed by a new Play inside a callback, as it reads
  // Playing again; the changed serial does.
  ++serial_;
  if (rewind) {
    time_ = 0.0;
    ApplyPostPlayback();
  }
  // Over a copy: a listener may unsubscribe itself or others, or play the cutscene again.
  std::vector<Subscriber> listeners = stopped_.list;
  for (Subscriber& s : listeners) {
    // Checked again before each call, so a listener removed earlier in this round isn't called.
    // One added during the round waits for the next stop.
    const bool stillSubscribed =
        std::any_of(stopped_.list.begin(), stopped_.list.end(), [&](const Subscriber& x) { return x.id == s.id; });
    if (stillSubscribed) s.callback(*this);
  }
}

CutscenePlayer::SubscriptionId CutscenePlayer::SubscribeStopped(StoppedCallback callback) {
  // Ids count up and aren't reused, so a stale id can't remove a newer listener.
  const SubscriptionId id = stopped_.nextId++;
  stopped_.list.push_back({id, std::move(callback)});
  return id;
}

void CutscenePlayer::UnsubscribeStopped(SubscriptionId id) {
  stopped_.list.erase(
      std::remove_if(stopped_.list.begin(), stopped_.list.end(), [id](const Subscriber& s) { return s.id == id; }),
      stopped_.list.end());
}

}  // namespace bh
