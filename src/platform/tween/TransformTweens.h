#pragma once
// Tween shortcuts for a Transform's position, rotation and scale. Each one targets the
// transform's GameObject (KillTarget(object) and DOKill(transform) stop it) and dies quietly when
// that object is destroyed. Start values are read when the tween starts (after its delay, or when
// its sequence reaches it), so tweens chained in a sequence carry on from each other.
// Durations are seconds [Limits: >= 0]; angles are degrees. A null transform gives an inactive
// handle and a warning.
#include "platform/math/Math.h"
#include "platform/tween/Tween.h"

namespace bh {

class Transform;

// ---- position ----
/// World position to 'to'.
Tween DOMove(Transform* transform, Vector3 to, float duration);
/// One world axis to 'to', the others left to whatever else moves them.
Tween DOMoveX(Transform* transform, float to, float duration);
Tween DOMoveY(Transform* transform, float to, float duration);
Tween DOMoveZ(Transform* transform, float to, float duration);
/// Local position (relative to the parent) to 'to'.
Tween DOLocalMove(Transform* transform, Vector3 to, float duration);
Tween DOLocalMoveX(Transform* transform, float to, float duration);
Tween DOLocalMoveY(Transform* transform, float to, float duration);
Tween DOLocalMoveZ(Transform* transform, float to, float duration);

// ---- rotation ----
/// World rotation to the Euler angles 'to'; Fast turns each angle the short way.
Tween DORotate(Transform* transform, Vector3 to, float duration, RotateMode mode = RotateMode::Fast);
/// Local rotation to the Euler angles 'to'.
Tween DOLocalRotate(Transform* transform, Vector3 to, float duration, RotateMode mode = RotateMode::Fast);
/// World rotation to 'to' along the shorter arc (spherical interpolation).
Tween DORotateQuaternion(Transform* transform, Quaternion to, float duration);
Tween DOLocalRotateQuaternion(Transform* transform, Quaternion to, float duration);

// ---- scale (local) ----
Tween DOScale(Transform* transform, Vector3 to, float duration);
/// Uniform scale: all three axes to 'to'.
Tween DOScale(Transform* transform, float to, float duration);
Tween DOScaleX(Transform* transform, float to, float duration);
Tween DOScaleY(Transform* transform, float to, float duration);
Tween DOScaleZ(Transform* transform, float to, float duration);

// ---- punches and shakes: swing about the start value and end exactly on it ----
/// punch: the largest offset, in the value's units (degrees for rotation, about the object's own axes).
/// vibrato: swings per second of duration [Limits: >= 1 swing in all].
/// elasticity: how far the swings go the other way, 0 (never past the start) to 1 (as far as
///   the punch) [Limits: 0..1].
Tween DOPunchPosition(Transform* transform, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1.0f);
Tween DOPunchScale(Transform* transform, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1.0f);
Tween DOPunchRotation(Transform* transform, Vector3 punch, float duration, int vibrato = 10, float elasticity = 1.0f);
/// Random jolts of the local position within 'strength' on each axis.
/// vibrato: jolts per second [Limits: >= 2 in all]. randomness: degrees each jolt may turn away
///   from straight back [Limits: 0..180]. fadeOut: jolts shrink to nothing by the end.
Tween DOShakePosition(Transform* transform, float duration, Vector3 strength, int vibrato = 10,
                      float randomness = 90.0f, bool fadeOut = true);
Tween DOShakePosition(Transform* transform, float duration, float strength = 1.0f, int vibrato = 10,
                      float randomness = 90.0f, bool fadeOut = true);

/// Kills the tweens on the transform's object; returns how many.
int DOKill(Transform* transform, bool complete = false);

}  // namespace bh
