#pragma once
// A sphere collider around 'center'; the radius grows with the object's largest scale axis.
#include "platform/physics/Collider.h"

namespace bh {

class SphereCollider final : public Collider {
  BH_COMPONENT(SphereCollider, Collider)

 public:
  /// Centre in the object's local space.
  Vector3 center;
  /// Radius in local units [Limits: >= 0].
  float radius = 0.5f;

  static void DescribeFields(FieldBuilder<SphereCollider>& f) {
    f("center", &SphereCollider::center);
    f("radius", &SphereCollider::radius);
  }

  ColliderShape GetShape() const override;
};

}  // namespace bh
