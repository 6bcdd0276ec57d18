#pragma once
// The authored tracks of a cutscene: keyframed poses of a camera or any object, keyframed
// showing and hiding of objects, and timed events. Plain records, so content files fill them.
#include <vector>

#include "platform/core/GameEvent.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/math/Math.h"

namespace bh {

/// How a pose track moves between its keyframes.
enum class CutsceneInterpolation {
  Linear,  // straight lines, rotations turned at constant speed the short way
  Smooth,  // a curve through every key (smooth at each key, easing in at the first and out at the
           // last); Euler angles are interpolated as the numbers authored, so 0 to 270 turns 270
};

/// A pose at a time: position, rotation as Euler angles in degrees, and a field of view.
struct CutsceneKey {
  /// Seconds from the cutscene's start [Limits: >= 0].
  float time = 0.0f;
  Vector3 position;
  Vector3 rotation;
  /// Vertical field of view in degrees, used when the track animates it.
  float fieldOfView = 60.0f;

  static void DescribeFields(FieldBuilder<CutsceneKey>& f) {
    f("time", &CutsceneKey::time)("position", &CutsceneKey::position)("rotation", &CutsceneKey::rotation)(
        "fieldOfView", &CutsceneKey::fieldOfView);
  }
};

/// Keyframed pose of one Transform (a camera, a virtual camera, a prop).
struct CutsceneTrack {
  struct Sample {
    Vector3 position;
    Quaternion rotation;
    float fieldOfView = 60.0f;
  };

  Handle<Transform> target;
  CutsceneInterpolation interpolation = CutsceneInterpolation::Linear;
  /// Keys in world space; otherwise relative to the target's parent (as authored in a prefab).
  bool worldSpace = false;
  bool animatePosition = true;
  bool animateRotation = true;
  /// Writes the field of view into a Camera or VirtualCamera on the target's object.
  bool animateFieldOfView = false;
  /// In time order (the player sorts them before playing).
  std::vector<CutsceneKey> keys;

  static void DescribeFields(FieldBuilder<CutsceneTrack>& f) {
    f("target", &CutsceneTrack::target)("interpolation", &CutsceneTrack::interpolation)(
        "worldSpace", &CutsceneTrack::worldSpace)("animatePosition", &CutsceneTrack::animatePosition)(
        "animateRotation", &CutsceneTrack::animateRotation)("animateFieldOfView", &CutsceneTrack::animateFieldOfView)(
        "keys", &CutsceneTrack::keys);
  }

  /// The pose at 'time' seconds: the first key's before it, the last key's after the end.
  /// [Limits: at least one key, in time order.]
  Sample Evaluate(float time) const;
  /// Time of the last key (0 without keys).
  float EndTime() const { return keys.empty() ? 0.0f : keys.back().time; }
  /// Writes the pose at 'time' into the target; nothing without a target or keys.
  void Apply(float time) const;
  /// Puts the keys in time order (stable for equal times).
  void SortKeys();
};

/// What an activation track leaves when playback stops.
enum class CutscenePostPlayback {
  Active,     // shown
  Inactive,   // hidden
  Revert,     // as it was when playback started
  LeaveAsIs,  // as the last key left it
};

struct CutsceneActivationKey {
  float time = 0.0f;
  bool active = true;

  static void DescribeFields(FieldBuilder<CutsceneActivationKey>& f) {
    f("time", &CutsceneActivationKey::time)("active", &CutsceneActivationKey::active);
  }
};

/// Shows and hides one object at times: from each key on, the object is as the key says.
struct CutsceneActivationTrack {
  Handle<GameObject> target;
  std::vector<CutsceneActivationKey> keys;
  CutscenePostPlayback postPlayback = CutscenePostPlayback::Revert;

  static void DescribeFields(FieldBuilder<CutsceneActivationTrack>& f) {
    f("target", &CutsceneActivationTrack::target)("keys", &CutsceneActivationTrack::keys)(
        "postPlayback", &CutsceneActivationTrack::postPlayback);
  }

  /// Whether the object is shown at 'time'; 'before' before the first key.
  bool StateAt(float time, bool before) const;
  float EndTime() const { return keys.empty() ? 0.0f : keys.back().time; }
  void SortKeys();
};

/// Authored calls made when playback passes a time.
struct CutsceneSignal {
  float time = 0.0f;
  GameEvent reaction;

  static void DescribeFields(FieldBuilder<CutsceneSignal>& f) {
    f("time", &CutsceneSignal::time)("reaction", &CutsceneSignal::reaction);
  }
};

}  // namespace bh

BH_ENUM_NAMES(bh::CutsceneInterpolation, {"Linear", 0}, {"Smooth", 1});
BH_ENUM_NAMES(bh::CutscenePostPlayback, {"Active", 0}, {"Inactive", 1}, {"Revert", 2}, {"LeaveAsIs", 3});
