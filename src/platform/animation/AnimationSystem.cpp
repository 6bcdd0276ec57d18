/*
 * Steps Animators, solves IK and updates ragdolls from the per-frame and fixed-step hooks.
 * Components sit in one registered list per type, and each pass checks IsActiveAndEnabled again
 * before acting on an entry. Animate and FixedStep split the Animators by update mode, so a given
 * mode is stepped by just one of them. Both pass the clip library's current generation along with
 * the time step.
 */
#include "platform/animation/AnimationSystem.h"

#include "platform/animation/AimIK.h"
#include "platform/animation/AnimationClipLibrary.h"
#include "platform/animation/Animator.h"
#include "platform/animation/LimbIK.h"
#include "platform/animation/Ragdoll.h"
#include "platform/core/Game.h"

namespace bh {

void AnimationSystem::Animate(float dt) {
  const float unscaled = game_.Time().unscaledDeltaTime;
  const AnimationClipLibrary& clips = AnimationClips(game_);  // read live: an event may load clips
  animators_.ForEach([&](Animator& a) {
    if (!a.IsActiveAndEnabled()) return;
    switch (a.updateMode) {
      case AnimatorUpdateMode::Normal:
        a.Step(dt, clips.Generation());
        break;
      case AnimatorUpdateMode::UnscaledTime:
        a.Step(unscaled, clips.Generation());
        break;
      // Stepped by FixedStep instead; stepping here as well would advance these Animators twice.
      case AnimatorUpdateMode::AnimatePhysics:
        break;
    }
  });
}

void AnimationSystem::FixedStep(float dt) {
  const AnimationClipLibrary& clips = AnimationClips(game_);
  animators_.ForEach([&](Animator& a) {
    if (a.updateMode == AnimatorUpdateMode::AnimatePhysics && a.IsActiveAndEnabled()) a.Step(dt, clips.Generation());
  });
}

void AnimationSystem::AfterLateUpdate() {
  aims_.ForEach([](AimIK& ik) {
    if (ik.IsActiveAndEnabled()) ik.Solve();
  });
  limbs_.ForEach([](LimbIK& ik) {
    if (ik.IsActiveAndEnabled()) ik.Solve();
  });
  // This hook gets no time step of its own, so the frame's scaled delta is read from the game.
  const float dt = game_.Time().deltaTime;
  ragdolls_.ForEach([dt](Ragdoll& r) {
    if (r.IsActiveAndEnabled()) r.FollowBones(dt);
  });
}

// The list keeps the address of the slot and rewrites it when it compacts, so the slot must stay
// in place until Unregister. A slot already 0 or above makes a repeated Register do nothing.
void AnimationSystem::Register(Animator& a) { animators_.Add(a, a.rt_->systemSlot); }
void AnimationSystem::Unregister(Animator& a) { animators_.Remove(a.rt_->systemSlot); }
void AnimationSystem::Register(AimIK& ik) { aims_.Add(ik, ik.SystemSlot()); }
void AnimationSystem::Unregister(AimIK& ik) { aims_.Remove(ik.SystemSlot()); }
void AnimationSystem::Register(LimbIK& ik) { limbs_.Add(ik, ik.SystemSlot()); }
void AnimationSystem::Unregister(LimbIK& ik) { limbs_.Remove(ik.SystemSlot()); }
void AnimationSystem::Register(Ragdoll& r) { ragdolls_.Add(r, r.SystemSlot()); }
void AnimationSystem::Unregister(Ragdoll& r) { ragdolls_.Remove(r.SystemSlot()); }

size_t AnimationSystem::AnimatorCount() const { return animators_.Count(); }
// Ragdolls are not counted.
size_t AnimationSystem::SolverCount() const { return aims_.Count() + limbs_.Count(); }

// Looks for an existing system first, so repeated calls return the same one.
AnimationSystem& Animations(Game& game) {
  if (AnimationSystem* s = game.FindSystem<AnimationSystem>()) return *s;
  return *game.AddSystem(std::make_unique<AnimationSystem>(game));
}

}  // namespace bh
