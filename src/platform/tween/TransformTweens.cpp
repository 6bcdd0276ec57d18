/*
 * Builds the tweens that move, turn, scale, punch and shake a Transform. Each DO function creates
 * a core holding the end value or the swing, and Make() hands it to the game's tween manager and
 * targets it at the transform's object. A core reads its start value in Startup(), or in
 * SetupFrom() when the tween plays from a given value, and Apply() then writes start plus a share
 * of the change. One of those two must therefore have run before Apply(). All three return false
 * once the transform can no longer be reached.
 */
#include "platform/tween/TransformTweens.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/Transform.h"
#include "platform/random/Random.h"
#include "platform/tween/TweenCore.h"
#include "platform/tween/TweenManager.h"

namespace bh {

using tween_detail::Core;

namespace {

enum class Channel : uint8_t { WorldPosition, LocalPosition, LocalScale };

Vector3 Read(const Transform& t, Channel c) {
  switch (c) {
    case Channel::WorldPosition:
      return t.GetPosition();
    case Channel::LocalPosition:
      return t.GetLocalPosition();
    case Channel::LocalScale:
      return t.GetLocalScale();
  }
  return {};
}

void Write(Transform& t, Channel c, Vector3 v) {
  switch (c) {
    case Channel::WorldPosition:
      t.SetPosition(v);
      break;
    case Channel::LocalPosition:
      t.SetLocalPosition(v);
      break;
    case Channel::LocalScale:
      t.SetLocalScale(v);
      break;
  }
}

/// Base of the transform tweens: the weak link to the animated transform.
class TransformCore : public Core {
 protected:
  // The cores fetch the transform through this handle on each call instead of keeping a raw
  // pointer, because the object may be destroyed while the tween lives.
  explicit TransformCore(Transform* t) : Core(Kind::Tweener), transform_(t) {}
  Handle<Transform> transform_;
};

/// Position or scale, whole or one axis.
class VectorCore final : public TransformCore {
 public:
  VectorCore(Transform* t, Channel channel, int axis, Vector3 to)
      : TransformCore(t), channel_(channel), axis_(axis), to_(to) {}

  bool Startup() override {
    Transform* t = transform_.Get();
    if (!t) return false;
    // SetupFrom() has already set the start and the change. Reading again here would take the
    // moved value for the start and lose the way back.
    if (from) return true;
    start_ = Read(*t, channel_);
    change_ = EndFrom(start_, relative) - start_;
    return true;
  }
  bool Apply(float eased, int loops) override {
    Transform* t = transform_.Get();
    if (!t) return false;
    // 'loops' adds whole changes on top of the current one: with a change of 4, eased 0.5 and
    // loops 2 the value is start + 10. Eased values outside 0 to 1 pass through unclamped, so back
    // and elastic curves can overshoot.
    Vector3 v = start_ + change_ * (eased + static_cast<float>(loops));
    // A one-axis tween reads the vector afresh and replaces only its own component. Writing all of
    // v would undo what another tween, say DOMoveY beside DOMoveX, did to the other axes.
    if (axis_ >= 0) {
      Vector3 current = Read(*t, channel_);
      current[axis_] = v[axis_];
      v = current;
    }
    Write(*t, channel_, v);
    return true;
  }
  // Swaps the roles: the given value becomes the start and the current one the end. With x at 5
  // and a given 2, the start is 2 and the change 3; as an offset, the start is 7 and the change
  // -2. The start is written at once, so the object jumps there when this is called, not when the
  // tween begins to play.
  bool SetupFrom(bool fromRelative) override {
    Transform* t = transform_.Get();
    if (!t) return false;
    const Vector3 current = Read(*t, channel_);
    start_ = EndFrom(current, fromRelative);
    change_ = current - start_;
    Write(*t, channel_, start_);
    return true;
  }

 private:
  // The given value as an absolute one: an offset from 'base', or 'base' with the tweened axis replaced.
  Vector3 EndFrom(Vector3 base, bool isRelative) const {
    if (isRelative) return base + to_;
    if (axis_ < 0) return to_;
    base[axis_] = to_[axis_];
    return base;
  }

  Channel channel_;
  int axis_;  // -1: all three
  Vector3 to_;
  Vector3 start_, change_;
};

// Works on each angle separately: from 350 to 10 degrees gives 20, not -340.
Vector3 ShortestTurn(Vector3 from, Vector3 to) {
  return {Mathf::DeltaAngle(from.x, to.x), Mathf::DeltaAngle(from.y, to.y), Mathf::DeltaAngle(from.z, to.z)};
}

/// Rotation through Euler angles, world or local.
class EulerCore final : public TransformCore {
 public:
  EulerCore(Transform* t, bool local, Vector3 to, RotateMode mode)
      : TransformCore(t), local_(local), mode_(mode), to_(to) {}

  bool Startup() override {
    Transform* t = transform_.Get();
    if (!t) return false;
    if (from) return true;
    start_ = ReadEuler(*t);
    // A relative turn is used as given and not folded to the short way, so an offset of 720 makes
    // two full turns even in Fast mode.
    change_ = relative ? to_ : Turn(start_, to_);
    return true;
  }
  bool Apply(float eased, int loops) override {
    Transform* t = transform_.Get();
    if (!t) return false;
    // The interpolation runs on the angles and the quaternion is made only at the end.
    // Interpolating quaternions would lose full turns.
    const Quaternion q = Quaternion::Euler(start_ + change_ * (eased + static_cast<float>(loops)));
    if (local_)
      t->SetLocalRotation(q);
    else
      t->SetRotation(q);
    return true;
  }
  bool SetupFrom(bool fromRelative) override {
    Transform* t = transform_.Get();
    if (!t) return false;
    const Vector3 current = ReadEuler(*t);
    start_ = fromRelative ? current + to_ : to_;
    // For an offset the way back is exactly the offset reversed. Going through Turn() would drop
    // whole turns in Fast mode.
    change_ = fromRelative ? -to_ : Turn(start_, current);
    // Puts the object on the start value through the same code as playback. It must come after
    // start_ is set.
    Apply(0.0f, 0);
    return true;
  }

 private:
  Vector3 ReadEuler(const Transform& t) const { return local_ ? t.GetLocalEulerAngles() : t.GetEulerAngles(); }
  Vector3 Turn(Vector3 a, Vector3 b) const { return mode_ == RotateMode::Fast ? ShortestTurn(a, b) : b - a; }

  bool local_;
  RotateMode mode_;
  Vector3 to_;
  Vector3 start_, change_;
};

/// Rotation by spherical interpolation, world or local.
class QuaternionCore final : public TransformCore {
 public:
  QuaternionCore(Transform* t, bool local, Quaternion to) : TransformCore(t), local_(local), to_(to) {}

  bool Startup() override {
    Transform* t = transform_.Get();
    if (!t) return false;
    if (from) return true;
    start_ = Read(*t);
    // The order matters: with the offset on the right it turns about the object's own axes as they
    // stand at the start.
    end_ = relative ? start_ * to_ : to_;
    change_ = tween_detail::ValueMath<Quaternion>::Change(start_, end_);
    return true;
  }
  bool Apply(float eased, int loops) override {
    Transform* t = transform_.Get();
    if (!t) return false;
    Write(*t, tween_detail::ValueMath<Quaternion>::At(start_, change_, end_, eased, loops));
    return true;
  }
  bool SetupFrom(bool fromRelative) override {
    Transform* t = transform_.Get();
    if (!t) return false;
    // The end has to be read before the start is written below, or it would be the start itself.
    end_ = Read(*t);
    start_ = fromRelative ? end_ * to_ : to_;
    change_ = tween_detail::ValueMath<Quaternion>::Change(start_, end_);
    Write(*t, start_);
    return true;
  }

 private:
  Quaternion Read(const Transform& t) const { return local_ ? t.GetLocalRotation() : t.GetRotation(); }
  void Write(Transform& t, Quaternion q) const {
    if (local_)
      t.SetLocalRotation(q);
    else
      t.SetRotation(q);
  }

  bool local_;
  Quaternion to_;
  Quaternion start_, end_, change_;
};

enum class PunchKind : uint8_t { Position, Scale, Rotation };

/// A decaying swing about the start value: out by the punch, back past the start by the punch
/// times the elasticity, and so on, shrinking linearly to nothing at the end.
class PunchCore final : public TransformCore {
 public:
  PunchCore(Transform* t, PunchKind kind, Vector3 punch, float duration, int vibrato, float elasticity)
      : TransformCore(t), kind_(kind), punch_(punch), elasticity_(Mathf::Clamp01(elasticity)) {
    // Counts half waves, each one going out to one side and home again: vibrato 10 over 0.5 s
    // gives 5. A negative vibrato counts as 0, and at least one swing is left, so a very short
    // punch still moves.
    swings_ = std::max(1, static_cast<int>(std::lround(static_cast<float>(std::max(vibrato, 0)) * duration)));
  }

  // Makes SetRelative() and From() refuse this tween, since a punch has no end value. That is why
  // Startup() here does not look at 'from' and SetupFrom() is not overridden.
  bool SupportsRelative() const override { return false; }
  bool Startup() override {
    Transform* t = transform_.Get();
    if (!t) return false;
    if (kind_ == PunchKind::Rotation)
      startRotation_ = t->GetLocalRotation();
    else
      start_ = kind_ == PunchKind::Position ? t->GetLocalPosition() : t->GetLocalScale();
    return true;
  }
  // The loop count is ignored: a punch ends where it began, so there is no change to add up from
  // loop to loop.
  bool Apply(float eased, int) override {
    Transform* t = transform_.Get();
    if (!t) return false;
    const Vector3 offset = Offset(eased);
    switch (kind_) {
      case PunchKind::Position:
        t->SetLocalPosition(start_ + offset);
        break;
      case PunchKind::Scale:
        t->SetLocalScale(start_ + offset);
        break;
      case PunchKind::Rotation:
        // The offset stands on the right, so the swing is about the object's own axes.
        t->SetLocalRotation(startRotation_ * Quaternion::Euler(offset));
        break;
    }
    return true;
  }

 private:
  // The sine sets the side and (1 - u) the shrinking. With 5 swings, elasticity 0.5 and u = 0.3
  // the sine is -1, the elasticity makes it -0.5 and the fade -0.35 of the punch. Elasticity 0
  // flattens the swings past the start, leaving pauses between the outward ones.
  Vector3 Offset(float u) const {
    if (u >= 1.0f) return Vector3::zero();  // exactly home at the end
    float swing = std::sin(Mathf::PI * static_cast<float>(swings_) * u);
    if (swing < 0.0f) swing *= elasticity_;
    return punch_ * ((1.0f - u) * swing);
  }

  PunchKind kind_;
  Vector3 punch_;
  float elasticity_;
  int swings_ = 1;
  Vector3 start_;
  Quaternion startRotation_;
};

/// Random jolts of the local position through precomputed offsets, ending on the start.
class ShakeCore final : public TransformCore {
 public:
  // All offsets are worked out here, so playing the tween again follows the same path. The seed
  // alone decides the directions.
  ShakeCore(Transform* t, float duration, Vector3 strength, int vibrato, float randomness, bool fadeOut, uint32_t seed)
      : TransformCore(t) {
    // At least two keys: one jolt and the closing zero. This also keeps the division by count - 1
    // below from dividing by zero.
    const int count = std::max(2, static_cast<int>(std::lround(static_cast<float>(std::max(vibrato, 0)) * duration)));
    randomness = Mathf::Clamp(randomness, 0.0f, 180.0f);
    Random random(seed);
    keys_.reserve(static_cast<size_t>(count));
    Vector3 direction = random.OnUnitSphere();
    for (int i = 0; i < count - 1; ++i) {
      // Falls in equal steps: with 10 keys the first jolt has full strength and the ninth 1 - 8/9,
      // about 0.11.
      const float fade = fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(count - 1) : 1.0f;
      keys_.push_back(Vector3::Scale(direction, strength) * fade);
      // The next jolt heads roughly back, turned by up to 'randomness' degrees.
      direction = Quaternion::AngleAxis(random.Range(-randomness, randomness), random.OnUnitSphere()) * -direction;
    }
    // The last key is the start itself, so the final stretch leads home without a jump.
    keys_.push_back(Vector3::zero());
  }

  bool SupportsRelative() const override { return false; }
  bool Startup() override {
    Transform* t = transform_.Get();
    if (!t) return false;
    start_ = t->GetLocalPosition();
    return true;
  }
  bool Apply(float eased, int) override {
    Transform* t = transform_.Get();
    if (!t) return false;
    t->SetLocalPosition(start_ + Offset(eased));
    return true;
  }

 private:
  // Moves in straight lines from key to key, the first one from zero to keys_[0]. With 10 keys and
  // u = 0.25, x is 2.5: halfway from keys_[1] to keys_[2]. An eased value outside 0 to 1 gives no
  // offset, so an overshooting curve rests on the start there.
  Vector3 Offset(float u) const {
    if (u >= 1.0f) return Vector3::zero();
    if (u <= 0.0f) return Vector3::zero();
    const float x = u * static_cast<float>(keys_.size());
    // Keeps the index inside keys_ should the product round up to the key count.
    const size_t i = std::min(static_cast<size_t>(x), keys_.size() - 1);
    const Vector3 from = i == 0 ? Vector3::zero() : keys_[i - 1];
    return Vector3::LerpUnclamped(from, keys_[i], x - static_cast<float>(i));
  }

  std::vector<Vector3> keys_;
  Vector3 start_;
};

// The shared last step of the DO functions. The core is already built when the null check runs; on
// failure it is freed with the unique_ptr and the caller gets an empty handle. The target is the
// GameObject, not the Transform.
Tween Make(Transform* transform, std::unique_ptr<Core> core, float duration, const char* name) {
  if (!transform) {
    LogWarning(fmt::format("Tween: {} needs a transform; no tween made", name));
    return {};
  }
  Tween t = Tweens(transform->GetGame()).Adopt(std::move(core), duration);
  return t.SetTarget(transform->GetGameObject());
}

// Only the component 'axis' of the vector counts, because VectorCore writes back just that one.
Tween Axis(Transform* t, Channel c, int axis, float to, float duration, const char* name) {
  Vector3 v;
  v[axis] = to;
  return Make(t, std::make_unique<VectorCore>(t, c, axis, v), duration, name);
}

}  // namespace

Tween DOMove(Transform* t, Vector3 to, float d) {
  return Make(t, std::make_unique<VectorCore>(t, Channel::WorldPosition, -1, to), d, "DOMove");
}
Tween DOMoveX(Transform* t, float to, float d) { return Axis(t, Channel::WorldPosition, 0, to, d, "DOMoveX"); }
Tween DOMoveY(Transform* t, float to, float d) { return Axis(t, Channel::WorldPosition, 1, to, d, "DOMoveY"); }
Tween DOMoveZ(Transform* t, float to, float d) { return Axis(t, Channel::WorldPosition, 2, to, d, "DOMoveZ"); }
Tween DOLocalMove(Transform* t, Vector3 to, float d) {
  return Make(t, std::make_unique<VectorCore>(t, Channel::LocalPosition, -1, to), d, "DOLocalMove");
}
Tween DOLocalMoveX(Transform* t, float to, float d) {
  return Axis(t, Channel::LocalPosition, 0, to, d, "DOLocalMoveX");
}
Tween DOLocalMoveY(Transform* t, float to, float d) {
  return Axis(t, Channel::LocalPosition, 1, to, d, "DOLocalMoveY");
}
Tween DOLocalMoveZ(Transform* t, float to, float d) {
  return Axis(t, Channel::LocalPosition, 2, to, d, "DOLocalMoveZ");
}

Tween DORotate(Transform* t, Vector3 to, float d, RotateMode mode) {
  return Make(t, std::make_unique<EulerCore>(t, false, to, mode), d, "DORotate");
}
Tween DOLocalRotate(Transform* t, Vector3 to, float d, RotateMode mode) {
  return Make(t, std::make_unique<EulerCore>(t, true, to, mode), d, "DOLocalRotate");
}
Tween DORotateQuaternion(Transform* t, Quaternion to, float d) {
  return Make(t, std::make_unique<QuaternionCore>(t, false, to), d, "DORotateQuaternion");
}
Tween DOLocalRotateQuaternion(Transform* t, Quaternion to, float d) {
  return Make(t, std::make_unique<QuaternionCore>(t, true, to), d, "DOLocalRotateQuaternion");
}

Tween DOScale(Transform* t, Vector3 to, float d) {
  return Make(t, std::make_unique<VectorCore>(t, Channel::LocalScale, -1, to), d, "DOScale");
}
Tween DOScale(Transform* t, float to, float d) { return DOScale(t, Vector3(to, to, to), d); }
Tween DOScaleX(Transform* t, float to, float d) { return Axis(t, Channel::LocalScale, 0, to, d, "DOScaleX"); }
Tween DOScaleY(Transform* t, float to, float d) { return Axis(t, Channel::LocalScale, 1, to, d, "DOScaleY"); }
Tween DOScaleZ(Transform* t, float to, float d) { return Axis(t, Channel::LocalScale, 2, to, d, "DOScaleZ"); }

Tween DOPunchPosition(Transform* t, Vector3 punch, float d, int vibrato, float elasticity) {
  return Make(t, std::make_unique<PunchCore>(t, PunchKind::Position, punch, d, vibrato, elasticity), d,
              "DOPunchPosition");
}
Tween DOPunchScale(Transform* t, Vector3 punch, float d, int vibrato, float elasticity) {
  return Make(t, std::make_unique<PunchCore>(t, PunchKind::Scale, punch, d, vibrato, elasticity), d, "DOPunchScale");
}
Tween DOPunchRotation(Transform* t, Vector3 punch, float d, int vibrato, float elasticity) {
  return Make(t, std::make_unique<PunchCore>(t, PunchKind::Rotation, punch, d, vibrato, elasticity), d,
              "DOPunchRotation");
}

Tween DOShakePosition(Transform* t, float d, Vector3 strength, int vibrato, float randomness, bool fadeOut) {
  // Checked before Make() because the seed below needs the transform's game. Passing nulls on
  // yields the usual warning and empty handle.
  if (!t) return Make(nullptr, nullptr, d, "DOShakePosition");
  // Takes a single number from the game's generator; the shake draws the rest from its own, so the
  // number of jolts does not shift the game's random sequence.
  const uint32_t seed = t->GetGame().GetRandom().NextUInt();
  return Make(t, std::make_unique<ShakeCore>(t, d, strength, vibrato, randomness, fadeOut, seed), d, "DOShakePosition");
}
Tween DOShakePosition(Transform* t, float d, float strength, int vibrato, float randomness, bool fadeOut) {
  return DOShakePosition(t, d, Vector3(strength, strength, strength), vibrato, randomness, fadeOut);
}

// Without a transform there is no game whose manager could be asked, so null quietly returns 0.
int DOKill(Transform* t, bool complete) { return t ? Tweens(t->GetGame()).KillTarget(t, complete) : 0; }

}  // namespace bh
