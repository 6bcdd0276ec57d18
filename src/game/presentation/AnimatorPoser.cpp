#include "game/presentation/AnimatorPoser.h"

#include <cmath>

#include "platform/core/Game.h"
#include "platform/core/Transform.h"

namespace bh {

void AnimatorPoser::DescribeFields(FieldBuilder<AnimatorPoser>& f) {
  f("animator", &AnimatorPoser::animator)("target", &AnimatorPoser::target)("poses", &AnimatorPoser::poses)(
      "speed", &AnimatorPoser::speed);
}

void AnimatorPoser::Start() {
  if (!animator) animator = GetComponent<Animator>();
  if (Transform* t = target.Get()) {
    restPosition_ = t->GetLocalPosition();
    restRotation_ = t->GetLocalRotation();
  }
}

float AnimatorPoser::ParameterValue(const std::string& name) {
  Animator* a = animator.Get();
  for (const AnimatorControllerParameter& p : a->GetParameters()) {
    if (p.name != name) continue;
    switch (p.type) {
      case AnimatorControllerParameterType::Float:
        return a->GetFloat(name);
      case AnimatorControllerParameterType::Int:
        return static_cast<float>(a->GetInteger(name));
      default:
        return a->GetBool(name) ? 1.0f : 0.0f;
    }
  }
  return 0.0f;
}

bool AnimatorPoser::Matches(const StatePose& pose, const AnimatorStateInfo& info) {
  if (!info.IsName(pose.state) && !info.IsTag(pose.state)) return false;
  for (const PoseCondition& c : pose.conditions)
    if (std::fabs(ParameterValue(c.parameter) - c.equals) > 0.01f) return false;
  return true;
}

const StatePose* AnimatorPoser::CurrentPose() {
  Animator* a = animator.Get();
  if (!a || !a->IsActiveAndEnabled() || !a->GetController()) return nullptr;
  const AnimatorStateInfo info = a->GetCurrentStateInfo(0);
  for (const StatePose& pose : poses)
    if (Matches(pose, info)) return &pose;
  return nullptr;
}

void AnimatorPoser::LateUpdate() {
  Transform* t = target.Get();
  if (!t) return;
  const StatePose* pose = CurrentPose();
  const Vector3 position = pose ? restPosition_ + pose->position : restPosition_;
  const Quaternion rotation = pose ? restRotation_ * Quaternion::Euler(pose->rotation) : restRotation_;
  const float k = Mathf::Clamp01(GetGame().Time().deltaTime * speed);
  // Within a hair of the pose it is taken exactly, so a body at rest is written the same value
  // every frame and its transforms stay clean.
  const Vector3 nowPosition = t->GetLocalPosition();
  const Quaternion nowRotation = t->GetLocalRotation();
  const bool atPosition = (nowPosition - position).SqrMagnitude() < 1e-10f;
  const bool atRotation = std::fabs(Quaternion::Dot(nowRotation, rotation)) >= 1.0f - 1e-7f;
  t->SetLocalPosition(atPosition ? position : Vector3::Lerp(nowPosition, position, k));
  t->SetLocalRotation(atRotation ? rotation : Quaternion::Slerp(nowRotation, rotation, k));
}

}  // namespace bh
