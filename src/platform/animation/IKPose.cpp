/*
 * Keeps solver output from feeding back into the next solve, using three parallel lists: the
 * bones, their starting rotations and the rotations the solver left. Restore must run before a
 * solve and Record after it, with the same bones in the same order.
 */
#include "platform/animation/IKPose.h"

#include <cmath>

#include "platform/core/Transform.h"

namespace bh {

namespace {
// Exact comparison is intended: a tolerance would mistake a small outside change for the solver's
// own result.
bool Same(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
}  // namespace

void IKPose::Clear() {
  bones_.clear();
  base_.clear();
  solved_.clear();
  recorded_ = false;
}

void IKPose::Release() {
  if (recorded_)
    for (size_t i = 0; i < bones_.size(); ++i)
      if (Transform* t = bones_[i].Get(); t && Same(t->GetLocalRotation(), solved_[i])) t->SetLocalRotation(base_[i]);
  Clear();
}

void IKPose::Restore(const std::vector<Transform*>& bones) {
  bool sameList = recorded_ && bones.size() == bones_.size();
  for (size_t i = 0; sameList && i < bones.size(); ++i) sameList = bones_[i].Get() == bones[i];
  if (!sameList) {
    // Old bones are handed back before the new ones are read, since the lists may overlap.
    Release();
    for (Transform* t : bones) {
      bones_.emplace_back(t);
      base_.push_back(t->GetLocalRotation());
    }
    solved_ = base_;
    return;
  }
  for (size_t i = 0; i < bones.size(); ++i) {
    const Quaternion now = bones[i]->GetLocalRotation();
    if (Same(now, solved_[i]))
      bones[i]->SetLocalRotation(base_[i]);
    else
      base_[i] = now;
  }
}

void IKPose::Record(const std::vector<Transform*>& bones) {
  if (bones.size() != bones_.size()) return;
  for (size_t i = 0; i < bones.size(); ++i) solved_[i] = bones[i]->GetLocalRotation();
  recorded_ = true;
}

Quaternion IKRotationBetween(Vector3 from, Vector3 to) {
  const Vector3 a = from.Normalized(), b = to.Normalized();
  if (a.SqrMagnitude() == 0.0f || b.SqrMagnitude() == 0.0f) return Quaternion::identity();
  const float d = Vector3::Dot(a, b);
  if (d < -1.0f + 1e-6f) return Quaternion::FromToRotation(a, b);  // half turn: any perpendicular axis
  const Vector3 c = Vector3::Cross(a, b);
  // Yields the half angle without trigonometry: at 90 degrees, (0, 0, 1, 1) normalizes to w =
  // 0.707, the cosine of 45.
  return Quaternion::Normalize({c.x, c.y, c.z, 1.0f + d});
}

}  // namespace bh
