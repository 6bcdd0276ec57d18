/*
 * Eases a target transform towards a pose chosen by the animator's current state on layer 0. Start
 * records the target's local rest pose; each LateUpdate then picks the first matching entry of the
 * list, adds its offset to that rest and moves part of the way there. With no match the target
 * drifts back to rest. Once it has settled, frames that change nothing skip the write.
 */
#include "game/presentation/AnimatorPoser.h"

#include <cmath>

#include "platform/core/Game.h"
#include "platform/core/Transform.h"

namespace bh {

void AnimatorPoser::DescribeFields(FieldBuilder<AnimatorPoser>& f) {
  f("animator", &AnimatorPoser::animator)("target", &AnimatorPoser::target)("poses", &AnimatorPoser::poses)(
      "speed", &AnimatorPoser::speed);
}

// Poses are offsets from what is read here, so the target must already stand in its neutral pose.
void AnimatorPoser::Start() {
  if (!animator) animator = GetComponent<Animator>();
  if (Transform* t = target.Get()) {
    restPosition_ = t->GetLocalPosition();
    restRotation_ = t->GetLocalRotation();
  }
}

// Bools and triggers read as 1 or 0. An unknown name gives 0, so a condition that expects 0 also
// holds for a missing parameter. The animator must not be null; CurrentPose checks it first.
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

namespace {
bool SameBits(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool SameBits(Quaternion a, Quaternion b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }
}  // namespace

// Rebuilt when the list's storage or length changes; a state name edited in place keeps its old
// hash.
const std::vector<int>& AnimatorPoser::StateHashes() {
  if (hashedPoses_ != poses.data() || stateHashes_.size() != poses.size()) {
    stateHashes_.clear();
    for (const StatePose& pose : poses) stateHashes_.push_back(AnimatorStringToHash(pose.state));
    hashedPoses_ = poses.data();
  }
  return stateHashes_;
}

bool AnimatorPoser::Matches(const StatePose& pose, int stateHash, const AnimatorStateHashes& state) {
  // A pose's state text may name either a state or a tag.
  if (!state.IsNameHash(stateHash) && !state.IsTagHash(stateHash)) return false;
  for (const PoseCondition& c : pose.conditions)
    if (std::fabs(ParameterValue(c.parameter) - c.equals) > 0.01f) return false;
  return true;
}

const StatePose* AnimatorPoser::CurrentPose() {
  Animator* a = animator.Get();
  if (!a || !a->IsActiveAndEnabled()) return nullptr;
  const AnimatorStateHashes state = a->GetCurrentStateHashes(0);  // invalid without a controller
  if (!state.IsValid()) return nullptr;
  const std::vector<int>& hashes = StateHashes();
  // List order is priority: put entries with conditions before a general one for the same state.
  for (size_t i = 0; i < poses.size(); ++i)
    if (Matches(poses[i], hashes[i], state)) return &poses[i];
  return nullptr;
}

// Remembers one conversion, keyed on the exact angles.
Quaternion AnimatorPoser::PoseRotation(const StatePose& pose) {
  if (!eulerValid_ || !SameBits(pose.rotation, eulerSeen_)) {
    eulerSeen_ = pose.rotation;
    eulerRotation_ = Quaternion::Euler(pose.rotation);
    eulerValid_ = true;
  }
  return eulerRotation_;
}

void AnimatorPoser::LateUpdate() {
  Transform* t = target.Get();
  if (!t) return;
  const StatePose* pose = CurrentPose();
  const Vector3 position = pose ? restPosition_ + pose->position : restPosition_;
  // Multiplying on the right turns about the rest pose's own axes, while the position offset is in
  // the parent's space.
  const Quaternion rotation = pose ? restRotation_ * PoseRotation(*pose) : restRotation_;
  const Vector3 nowPosition = t->GetLocalPosition();
  const Quaternion nowRotation = t->GetLocalRotation();
  // Comparing with the last written values notices when something else has moved the target.
  if (settled_ && SameBits(position, aimedPosition_) && SameBits(rotation, aimedRotation_) &&
      SameBits(nowPosition, writtenPosition_) && SameBits(nowRotation, writtenRotation_))
    return;  // at the pose already: writing it again would change nothing
  // At speed 10 and a 0.02 s frame, k is 0.2, a fifth of the remaining gap; the clamp stops a long
  // frame from overshooting.
  const float k = Mathf::Clamp01(GetGame().Time().deltaTime * speed);
  // Within a hair of the pose it is taken exactly, so a body at rest is written the same value
  // every frame and its transforms stay clean.
  const bool atPosition = (nowPosition - position).SqrMagnitude() < 1e-10f;
  // The absolute value is needed because q and -q are the same rotation.
  const bool atRotation = std::fabs(Quaternion::Dot(nowRotation, rotation)) >= 1.0f - 1e-7f;
  t->SetLocalPosition(atPosition ? position : Vector3::Lerp(nowPosition, position, k));
  t->SetLocalRotation(atRotation ? rotation : Quaternion::Slerp(nowRotation, rotation, k));
  aimedPosition_ = position;
  aimedRotation_ = rotation;
  writtenPosition_ = t->GetLocalPosition();
  writtenRotation_ = t->GetLocalRotation();
  // Settled when the next frame would take the same exact pose again.
  settled_ = atPosition && atRotation && std::fabs(Quaternion::Dot(writtenRotation_, rotation)) >= 1.0f - 1e-7f;
}

}  // namespace bh
