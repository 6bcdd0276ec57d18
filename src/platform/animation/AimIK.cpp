#include "platform/animation/AimIK.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/animation/AnimationSystem.h"
#include "platform/core/Game.h"
#include "platform/core/Transform.h"

namespace bh {

void AimIK::OnEnable() { Animations(GetGame()).Register(*this); }

void AimIK::OnDisable() {
  if (AnimationSystem* sys = GetGame().FindSystem<AnimationSystem>()) sys->Unregister(*this);
  rt_->pose.Release();  // what the animation shows without IK
}

void AimIK::Warn(const std::string& message) {
  if (rt_->warned) return;
  rt_->warned = true;
  GetGame().GetLog().Warning(fmt::format("AimIK on '{}': {}", GetName(), message), GetName());
}

float AimIK::AimError() const {
  const Transform* aimed = solver.transform.Get();
  if (!aimed) return 0.0f;
  const Vector3 goal = solver.target ? solver.target->GetPosition() : solver.IKPosition;
  return Vector3::Angle(aimed->GetRotation() * solver.axis, goal - aimed->GetPosition());
}

void AimIK::Solve() {
  Runtime& rt = rt_.value;
  Transform* aimed = solver.transform.Get();
  if (!aimed) {
    rt.pose.Release();
    return;
  }
  rt.chain.clear();
  std::vector<float> weights;
  for (const AimIKBone& b : solver.bones) {
    Transform* t = b.transform.Get();
    if (!t) continue;
    if (!aimed->IsChildOf(*t)) {
      Warn(
          fmt::format("bone '{}' is not '{}' or one of its ancestors; it is left out", t->GetName(), aimed->GetName()));
      continue;
    }
    rt.chain.push_back(t);
    weights.push_back(std::clamp(b.weight, 0.0f, 1.0f));
  }
  if (rt.chain.empty()) {
    rt.chain.push_back(aimed);
    weights.push_back(1.0f);
  }
  if (solver.fixTransforms) rt.pose.Restore(rt.chain);
  if (Transform* target = solver.target.Get()) solver.IKPosition = target->GetPosition();

  const float weight = std::clamp(solver.IKPositionWeight, 0.0f, 1.0f);
  if (weight > 0.0f && solver.axis.SqrMagnitude() > 1e-12f) {
    std::vector<Quaternion> start;
    start.reserve(rt.chain.size());
    for (Transform* t : rt.chain) start.push_back(t->GetLocalRotation());

    // Keep the goal within the allowed turn from the unaimed direction.
    Vector3 goal = solver.IKPosition;
    const Vector3 axis0 = aimed->GetRotation() * solver.axis;
    const Vector3 toGoal = goal - aimed->GetPosition();
    const float clamp = std::clamp(solver.clampWeight, 0.0f, 1.0f);
    if (clamp > 0.0f) {
      const float maxAngle = 180.0f * (1.0f - clamp);
      if (Vector3::Angle(axis0, toGoal) > maxAngle)
        goal = aimed->GetPosition() +
               Vector3::RotateTowards(axis0.Normalized() * toGoal.Magnitude(), toGoal, maxAngle * Mathf::Deg2Rad, 0.0f);
    }

    const int n = static_cast<int>(rt.chain.size());
    // What the bones from i on may still take: each bone takes its weight's part of that, so the
    // chain shares the turn in the ratio of the weights and the last bone with a weight finishes it.
    std::vector<float> rest(static_cast<size_t>(n) + 1, 0.0f);
    for (int i = n - 1; i >= 0; --i) rest[i] = rest[i + 1] + weights[i];
    const int iterations = std::clamp(solver.maxIterations, 1, 16);
    for (int it = 0; it < iterations; ++it) {
      for (int i = 0; i < n; ++i) {
        const Vector3 aim = aimed->GetRotation() * solver.axis;
        const Vector3 dir = goal - aimed->GetPosition();
        if (dir.SqrMagnitude() < 1e-10f) break;
        const float share = rest[i] > 0.0f ? weights[i] / rest[i] : 0.0f;
        const Quaternion turn = Quaternion::Slerp(Quaternion::identity(), IKRotationBetween(aim, dir), share);
        rt.chain[i]->SetRotation(turn * rt.chain[i]->GetRotation());
      }
      if (solver.tolerance > 0.0f &&
          Vector3::Angle(aimed->GetRotation() * solver.axis, goal - aimed->GetPosition()) <= solver.tolerance)
        break;
    }
    if (weight < 1.0f)
      for (int i = 0; i < n; ++i)
        rt.chain[i]->SetLocalRotation(Quaternion::Slerp(start[i], rt.chain[i]->GetLocalRotation(), weight));
  }
  if (solver.fixTransforms) rt.pose.Record(rt.chain);
}

}  // namespace bh
