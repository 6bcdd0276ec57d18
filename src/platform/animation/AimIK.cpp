#include "platform/animation/AimIK.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/animation/AnimationSystem.h"
#include "platform/core/Game.h"
#include "platform/core/Transform.h"

namespace bh {

void AimIK::OnEnable() { Animations(GetGame()).Register(*this); }

void AimIK::OnDisable() {
  // Looks the system up without creating it, and skips the call when there is none.
  if (AnimationSystem* sys = GetGame().FindSystem<AnimationSystem>()) sys->Unregister(*this);
  rt_->pose.Release();  // what the animation shows without IK
}

void AimIK::Warn(const std::string& message) {
  // One flag covers all messages, so only the first problem is logged and a bad bone does not fill
  // the log on every solve.
  if (rt_->warned) return;
  rt_->warned = true;
  GetGame().GetLog().Warning(fmt::format("AimIK on '{}': {}", GetName(), message), GetName());
}

// Angle between the aimed axis and the real goal. Solve may aim at a clamped goal or blend by
// weight, so this can stay above zero after a finished solve.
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
  rt.weights.clear();
  for (const AimIKBone& b : solver.bones) {
    Transform* t = b.transform.Get();
    if (!t) continue;
    if (!aimed->IsChildOf(*t)) {
      Warn(
          fmt::format("bone '{}' is not '{}' or one of its ancestors; it is left out", t->GetName(), aimed->GetName()));
      continue;
    }
    rt.chain.push_back(t);
    rt.weights.push_back(std::clamp(b.weight, 0.0f, 1.0f));
  }
  if (rt.chain.empty()) {
    rt.chain.push_back(aimed);
    rt.weights.push_back(1.0f);
  }
  if (solver.fixTransforms) rt.pose.Restore(rt.chain);
  if (Transform* target = solver.target.Get()) solver.IKPosition = target->GetPosition();

  const float weight = std::clamp(solver.IKPositionWeight, 0.0f, 1.0f);
  if (weight > 0.0f && solver.axis.SqrMagnitude() > 1e-12f) {
    const int n = static_cast<int>(rt.chain.size());
    rt.start.clear();
    for (Transform* t : rt.chain) rt.start.push_back(t->GetLocalRotation());

    // The solve works on world poses it carries itself: turning a bone turns everything below it
    // about the bone's position, so the aimed transform and the chain's lower bones are turned
    // along here rather than written back and read through the hierarchy at every step. Entry n
    // is the aimed transform.
    rt.poses.clear();
    for (Transform* t : rt.chain) rt.poses.push_back({t->GetPosition(), t->GetRotation()});
    rt.poses.push_back({aimed->GetPosition(), aimed->GetRotation()});
    // below[i * (n + 1) + j]: entry j turns with bone i (it is that bone or lies under it).
    rt.below.assign(static_cast<size_t>(n) * (n + 1), 0);
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) rt.below[i * (n + 1) + j] = rt.chain[j]->IsChildOf(*rt.chain[i]);
      rt.below[i * (n + 1) + n] = 1;  // every bone is the aimed transform or one of its ancestors
    }
    const WorldPose& aim = rt.poses[n];

    // Keep the goal within the allowed turn from the unaimed direction.
    Vector3 goal = solver.IKPosition;
    const Vector3 axis0 = aim.rotation * solver.axis;
    const Vector3 toGoal = goal - aim.position;
    const float clamp = std::clamp(solver.clampWeight, 0.0f, 1.0f);
    if (clamp > 0.0f) {
      const float maxAngle = 180.0f * (1.0f - clamp);
      if (Vector3::Angle(axis0, toGoal) > maxAngle)
        goal = aim.position +
               Vector3::RotateTowards(axis0.Normalized() * toGoal.Magnitude(), toGoal, maxAngle * Mathf::Deg2Rad, 0.0f);
    }

    // What the bones from i on may still take: each bone takes its weight's part of that, so the
    // chain shares the turn in the ratio of the weights and the last bone with a weight finishes it.
    rt.rest.assign(static_cast<size_t>(n) + 1, 0.0f);
    for (int i = n - 1; i >= 0; --i) rt.rest[i] = rt.rest[i + 1] + rt.weights[i];
    const int iterations = std::clamp(solver.maxIterations, 1, 16);
    bool turned = false;
    for (int it = 0; it < iterations; ++it) {
      for (int i = 0; i < n; ++i) {
        const Vector3 dir = goal - aim.position;
        if (dir.SqrMagnitude() < 1e-10f) break;
        const float share = rt.rest[i] > 0.0f ? rt.weights[i] / rt.rest[i] : 0.0f;
        if (!(share > 0.0f)) continue;
        const Quaternion turn =
            Quaternion::Slerp(Quaternion::identity(), IKRotationBetween(aim.rotation * solver.axis, dir), share);
        const Vector3 pivot = rt.poses[i].position;
        for (int j = 0; j <= n; ++j) {
          if (!rt.below[i * (n + 1) + j]) continue;
          WorldPose& w = rt.poses[j];
          w.position = pivot + turn * (w.position - pivot);
          w.rotation = Quaternion::Normalize(turn * w.rotation);
        }
        turned = true;
      }
      if (solver.tolerance > 0.0f &&
          Vector3::Angle(aim.rotation * solver.axis, goal - aim.position) <= solver.tolerance)
        break;
    }
    // Written back parents first, so each bone's world rotation lands under its parent's final one.
    if (turned) {
      rt.order.clear();
      for (int i = 0; i < n; ++i) {
        int depth = 0;
        for (const Transform* t = rt.chain[i]; t->GetParent(); t = t->GetParent()) ++depth;
        rt.order.push_back({depth, i});
      }
      std::stable_sort(rt.order.begin(), rt.order.end(),
                       [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first < b.first; });
      for (const auto& [depth, i] : rt.order) rt.chain[i]->SetRotation(rt.poses[i].rotation);
    }
    if (weight < 1.0f)
      for (int i = 0; i < n; ++i)
        rt.chain[i]->SetLocalRotation(Quaternion::Slerp(rt.start[i], rt.chain[i]->GetLocalRotation(), weight));
  }
  if (solver.fixTransforms) rt.pose.Record(rt.chain);
}

}  // namespace bh
