/*
 * Eases its own object toward the chest bone plus an offset, in LateUpdate so that it follows the
 * pose after the frame's updates. Without a chest bone the object stays where it is.
 */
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
  // At speed 10 and 60 frames per second it covers a sixth of the gap per frame. The clamp stops a
  // long frame from overshooting: 0.2 seconds would give 2.
  const float t = Mathf::Clamp01(GetGame().Time().deltaTime * smoothSpeed);
  self->SetPosition(Vector3::Lerp(self->GetPosition(), chest->GetPosition() + offset, t));
}

}  // namespace bh
