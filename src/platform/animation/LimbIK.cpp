/*
 * Bends a three-bone limb so that its end reaches a goal, placing the middle joint by the law of
 * cosines, and can then turn the end bone to a given rotation. Solve puts back the starting pose,
 * reads the joints, writes the new rotations and records them for the next call; this order keeps
 * partial weights from building up. The pose, the last bend direction and the warning flag persist
 * between calls in rt_.
 */
#include "platform/animation/LimbIK.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/animation/AnimationSystem.h"
#include "platform/core/Game.h"
#include "platform/core/Transform.h"

namespace bh {

namespace {

// The cross product with up vanishes when v is vertical, so right is used then.
Vector3 AnyPerpendicularTo(Vector3 v) {
  Vector3 p = Vector3::Cross(v, Vector3::up());
  if (p.SqrMagnitude() < 1e-8f) p = Vector3::Cross(v, Vector3::right());
  return p.Normalized();
}

}  // namespace

void LimbIK::OnEnable() { Animations(GetGame()).Register(*this); }

void LimbIK::OnDisable() {
  if (AnimationSystem* sys = GetGame().FindSystem<AnimationSystem>()) sys->Unregister(*this);
  rt_->pose.Release();  // what the animation shows without IK
}

// Solve can meet the same problem on each call, so only the first message is logged.
void LimbIK::Warn(const std::string& message) {
  if (rt_->warned) return;
  rt_->warned = true;
  GetGame().GetLog().Warning(fmt::format("LimbIK on '{}': {}", GetName(), message), GetName());
}

void LimbIK::Solve() {
  Runtime& rt = rt_.value;
  Transform* b1 = solver.bone1.Get();
  Transform* b2 = solver.bone2.Get();
  Transform* b3 = solver.bone3.Get();
  if (!b1 || !b2 || !b3) {
    rt.pose.Release();
    return;
  }
  if (b1 == b2 || b2 == b3 || !b2->IsChildOf(*b1) || !b3->IsChildOf(*b2)) {
    Warn("bone2 must be under bone1 and bone3 under bone2");
    return;
  }
  rt.chain.assign({b1, b2, b3});
  if (solver.fixTransforms) rt.pose.Restore(rt.chain);
  if (Transform* target = solver.target.Get()) {
    solver.IKPosition = target->GetPosition();
    solver.IKRotation = target->GetRotation();
  }
  const float posWeight = std::clamp(solver.IKPositionWeight, 0.0f, 1.0f);
  const float rotWeight = std::clamp(solver.IKRotationWeight, 0.0f, 1.0f);

  Quaternion endRotation;
  bool endTurned = false;
  if (posWeight > 0.0f) {
    const Vector3 a = b1->GetPosition(), b = b2->GetPosition(), c = b3->GetPosition();
    const float l1 = (b - a).Magnitude(), l2 = (c - b).Magnitude();
    const Quaternion parentRot = b1->GetParent() ? b1->GetParent()->GetRotation() : Quaternion::identity();
    const Vector3 normal = Vector3::Cross(b - a, c - b);
    if (normal.Magnitude() > 1e-4f * l1 * l2) {
      // Kept relative to the parent's rotation, so the remembered bend side turns with the body.
      rt.bendNormalLocal = Quaternion::Inverse(parentRot) * normal.Normalized();
      rt.hasBendNormal = true;
    }
    // The weight moves the goal, not the angles: 0.5 aims halfway between the current end and the
    // target.
    const Vector3 goal = Vector3::Lerp(c, solver.IKPosition, posWeight);
    const Vector3 toGoal = goal - a;
    const float d = toGoal.Magnitude();
    if (l1 < 1e-5f || l2 < 1e-5f) {
      Warn("a bone of the limb has no length");
    } else if (d > 1e-6f) {
      const Vector3 dir = toGoal / d;
      // The elbow bends toward the bend goal, else to the side it is bent to now.
      Vector3 toward = solver.bendGoal ? solver.bendGoal->GetPosition() - a : b - a;
      Vector3 bend = toward - dir * Vector3::Dot(toward, dir);
      // Nothing is left across the line when the limb or bend goal lies along it; the last known
      // bend plane then decides the side.
      if (bend.SqrMagnitude() < 1e-10f)
        bend = rt.hasBendNormal ? Vector3::Cross(dir, parentRot * rt.bendNormalLocal) : AnyPerpendicularTo(dir);
      bend = bend.Normalized();
      // Lengths 0.3 and 0.25 with a goal 1 away give a reach just under 0.55, an almost straight
      // limb. The lower bound also keeps the division below off zero.
      const float reach = std::clamp(d, std::fabs(l1 - l2) + 1e-5f, l1 + l2 - 1e-5f);
      // With both lengths and the reach at 1 this is 0.5, so the elbow lies 0.5 along the line and
      // about 0.866 to the side.
      const float cosA = std::clamp((l1 * l1 + reach * reach - l2 * l2) / (2.0f * l1 * reach), -1.0f, 1.0f);
      const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
      const Vector3 elbow = a + dir * (l1 * cosA) + bend * (l1 * sinA);
      // Turning the upper bone about the shoulder carries the elbow and the hand with it: their
      // new poses follow from the turn, without reading them back through the hierarchy.
      const Quaternion upper = IKRotationBetween(b - a, elbow - a);
      const Vector3 mid = a + upper * (b - a), end = a + upper * (c - a);
      const Quaternion lower = IKRotationBetween(end - mid, goal - mid);
      // All three are read before the first write, because turning b1 also turns the bones below
      // it.
      const Quaternion r1 = b1->GetRotation(), r2 = b2->GetRotation(), r3 = b3->GetRotation();
      b1->SetRotation(upper * r1);
      b2->SetRotation(Quaternion::Normalize(lower * Quaternion::Normalize(upper * r2)));
      endRotation = Quaternion::Normalize(lower * Quaternion::Normalize(upper * r3));
      endTurned = true;
    }
  }
  if (rotWeight > 0.0f) {
    // Without a position solve the end bone hasn't been turned, so its current rotation is the
    // start of the blend.
    if (!endTurned) endRotation = b3->GetRotation();
    b3->SetRotation(Quaternion::Slerp(endRotation, solver.IKRotation, rotWeight));
  }
  // Must follow the last write, so that the recorded rotations are the ones the bones are left
  // with.
  if (solver.fixTransforms) rt.pose.Record(rt.chain);
}

}  // namespace bh
