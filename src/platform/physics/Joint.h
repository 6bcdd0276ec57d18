#pragma once
// Joints hold a body to another body (or to the world when 'connectedBody' is empty): the base of
// CharacterJoint (ragdoll limbs: twist and swing limits) and FixedJoint (welded). A joint sits on an
// object with a Rigidbody. Its rest pose is the bodies' relative pose when it first takes effect;
// the anchor and axes are in the object's local space.
#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace bh {

class Rigidbody;
struct JointProxy;

/// An angle limit in degrees.
struct SoftJointLimit {
  float limit = 0.0f;
  static void DescribeFields(FieldBuilder<SoftJointLimit>& f) { f("limit", &SoftJointLimit::limit); }
};

class Joint : public Component {
 public:
  using Super = Component;
  static constexpr const char* TypeName() { return "Joint"; }

  Joint() = default;
  Joint(const Joint& other) = default;
  ~Joint() override;

  /// The other body; empty: the joint holds its body to the world.
  Handle<Rigidbody> connectedBody;
  /// Joint position in the object's local space.
  Vector3 anchor;
  /// Main (twist) axis in the object's local space.
  Vector3 axis = Vector3::right();
  /// Whether the two jointed bodies still collide with each other.
  bool enableCollision = false;

  static void DescribeFields(FieldBuilder<Joint>& f) {
    f("connectedBody", &Joint::connectedBody);
    f("anchor", &Joint::anchor);
    f("axis", &Joint::axis);
    f("enableCollision", &Joint::enableCollision);
  }

  void OnEnable() override;
  void OnDisable() override;

  /// Whether the joint currently holds (both bodies are in the world).
  bool IsActive() const;

  JointProxy* Proxy() const { return link_.proxy; }
  void SetProxy(JointProxy* proxy) { link_.proxy = proxy; }

 private:
  struct Link {
    JointProxy* proxy = nullptr;
    Link() = default;
    Link(const Link&) {}
    Link& operator=(const Link&) { return *this; }
  };
  Link link_;
};

/// A ball joint with limits, as for ragdoll limbs: twist about 'axis' between the low and high
/// limits, swing about 'swingAxis' up to swing1Limit and about the third axis up to swing2Limit.
class CharacterJoint final : public Joint {
  BH_COMPONENT(CharacterJoint, Joint)

 public:
  /// Second axis in the object's local space (made perpendicular to 'axis').
  Vector3 swingAxis = Vector3::up();
  /// Degrees [Limits: -180..180, low <= high].
  SoftJointLimit lowTwistLimit{-20.0f};
  SoftJointLimit highTwistLimit{70.0f};
  /// Degrees [Limits: 0..85 for swing1 (the middle axis), 0..180 for swing2].
  SoftJointLimit swing1Limit{40.0f};
  SoftJointLimit swing2Limit{40.0f};

  static void DescribeFields(FieldBuilder<CharacterJoint>& f) {
    f("swingAxis", &CharacterJoint::swingAxis);
    f("lowTwistLimit", &CharacterJoint::lowTwistLimit);
    f("highTwistLimit", &CharacterJoint::highTwistLimit);
    f("swing1Limit", &CharacterJoint::swing1Limit);
    f("swing2Limit", &CharacterJoint::swing2Limit);
  }
};

/// Welds two bodies (or a body to the world) in their current relative pose.
class FixedJoint final : public Joint {
  BH_COMPONENT(FixedJoint, Joint)
};

}  // namespace bh
