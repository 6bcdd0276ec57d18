#include "game/player/CrosshairFollower.h"

#include "platform/core/Game.h"
#include "platform/core/Transform.h"
#include "platform/math/Mathf.h"

namespace bh {

void CrosshairFollower::DescribeFields(FieldBuilder<CrosshairFollower>& f) {
  f("animator", &CrosshairFollower::animator)("offset", &CrosshairFollower::offset)(
      "smoothSpeed", &CrosshairFollower::smoothSpeed)("chestBone", &CrosshairFollower::chestBone);
}

void CrosshairFollower::Start() {
  if (Animator* a = animator.Get()) chestBone = a->GetBoneTransform(HumanBodyBones::Chest);
}

void CrosshairFollower::LateUpdate() {
  Transform* chest = chestBone.Get();
  if (!chest) return;
  Transform* self = GetTransform();
  const float t = Mathf::Clamp01(GetGame().Time().deltaTime * smoothSpeed);
  const Vector3 from = self->GetPosition();
  // Come to rest on a chest that has not moved since, at the same step: this frame's follow
  // would give the same point again. (A bone's revision holds once its pose was read; a root's
  // reading leaves it stale, so a chest without a parent is followed every frame.)
  auto same = [](Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
  if (rest_.valid && chest->PoseRevision() == rest_.chest && same(from, rest_.at) && t == rest_.t &&
      same(offset, rest_.offset))
    return;
  self->SetPosition(Vector3::Lerp(from, chest->GetPosition() + offset, t));
  const Vector3 to = self->GetPosition();
  rest_ = {same(to, from) && chest->GetParent() != nullptr, chest->PoseRevision(), to, t, offset};
}

}  // namespace bh
