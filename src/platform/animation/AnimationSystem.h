#pragma once
// The animation service of a game: evaluates every enabled Animator once per frame in the
// animation phase (after Update, scheduled calls and routines; before LateUpdate), Animators in
// AnimatePhysics mode once per fixed step, and solves the IK components after LateUpdate (every
// AimIK, then every LimbIK, so hands follow an aimed weapon); then ragdolls take the final pose
// (their kinematic bodies follow the bones, or the bones follow their falling bodies). Components register themselves
// while enabled; the system is created on first use.
#include <vector>

#include "platform/core/GameSystem.h"
#include "platform/core/Object.h"

namespace bh {

class Game;
class Animator;
class AimIK;
class LimbIK;
class Ragdoll;

/// A list of enabled components with stable order; removal leaves a hole filled after the pass.
template <class T>
class RegisteredList {
 public:
  void Add(T& c, int& slot) {
    if (slot >= 0) return;
    slot = static_cast<int>(items_.size());
    items_.emplace_back(&c);
    slots_.push_back(&slot);
  }
  void Remove(int& slot) {
    if (slot < 0 || slot >= static_cast<int>(items_.size())) return;
    items_[slot].Reset();
    slots_[slot] = nullptr;
    slot = -1;
    holes_ = true;
  }
  /// Calls f on each live entry; entries added meanwhile are visited too.
  template <class F>
  void ForEach(F&& f) {
    ++depth_;
    for (size_t i = 0; i < items_.size(); ++i)
      if (T* c = items_[i].Get()) f(*c);
    if (--depth_ == 0 && holes_) Compact();
  }
  size_t Count() const {
    size_t n = 0;
    for (auto& h : items_) n += h.Get() != nullptr;
    return n;
  }

 private:
  void Compact() {
    size_t w = 0;
    for (size_t r = 0; r < items_.size(); ++r) {
      if (!items_[r].Get() || !slots_[r]) continue;
      items_[w] = items_[r];
      slots_[w] = slots_[r];
      *slots_[w] = static_cast<int>(w);
      ++w;
    }
    items_.resize(w);
    slots_.resize(w);
    holes_ = false;
  }
  std::vector<Handle<T>> items_;
  std::vector<int*> slots_;  // each entry's slot field, kept current by Compact
  bool holes_ = false;
  int depth_ = 0;
};

class AnimationSystem final : public GameSystem {
 public:
  explicit AnimationSystem(Game& game) : game_(game) {}

  void Animate(float dt) override;
  void FixedStep(float dt) override;
  void AfterLateUpdate() override;
  /// After the tweens (order 0) that may drive IK weights and targets, before camera rigs.
  int Order() const override { return 50; }

  void Register(Animator& a);
  void Unregister(Animator& a);
  void Register(AimIK& ik);
  void Unregister(AimIK& ik);
  void Register(LimbIK& ik);
  void Unregister(LimbIK& ik);
  void Register(Ragdoll& r);
  void Unregister(Ragdoll& r);

  /// Enabled Animators and IK solvers.
  size_t AnimatorCount() const;
  size_t SolverCount() const;

 private:
  Game& game_;
  RegisteredList<Animator> animators_;
  RegisteredList<AimIK> aims_;
  RegisteredList<LimbIK> limbs_;
  RegisteredList<Ragdoll> ragdolls_;
};

/// The game's animation system, added on first use. Prefer adding it at start-up: adding a
/// system from inside another system's hook is not safe.
AnimationSystem& Animations(Game& game);

}  // namespace bh
