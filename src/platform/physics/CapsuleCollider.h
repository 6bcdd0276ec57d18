#pragma once
// A capsule collider: a cylinder with half-sphere caps along one local axis. 'height' is the full
// length including the caps; a height below twice the radius gives a sphere.
#include "platform/physics/Collider.h"

namespace bh {

class CapsuleCollider final : public Collider {
  BH_COMPONENT(CapsuleCollider, Collider)

 public:
  /// Centre in the object's local space.
  Vector3 center;
  /// Radius in local units [Limits: >= 0]; scaled by the larger of the two cross axes.
  float radius = 0.5f;
  /// Full length along the axis, caps included, in local units [Limits: >= 0].
  float height = 2.0f;
  /// Axis of the capsule: 0 = X, 1 = Y, 2 = Z [Limits: 0..2].
  int direction = 1;

  static void DescribeFields(FieldBuilder<CapsuleCollider>& f) {
    f("center", &CapsuleCollider::center);
    f("radius", &CapsuleCollider::radius);
    f("height", &CapsuleCollider::height);
    f("direction", &CapsuleCollider::direction);
  }

  ColliderShape GetShape() const override;
};

}  // namespace bh
