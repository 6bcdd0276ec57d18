#pragma once
// A box collider: 'size' along the object's local axes around 'center', both scaled by the object.
#include "platform/physics/Collider.h"

namespace bh {

class BoxCollider final : public Collider {
  BH_COMPONENT(BoxCollider, Collider)

 public:
  /// Centre in the object's local space.
  Vector3 center;
  /// Full size along each local axis [Limits: >= 0].
  Vector3 size = Vector3::one();

  static void DescribeFields(FieldBuilder<BoxCollider>& f) {
    f("center", &BoxCollider::center);
    f("size", &BoxCollider::size);
  }

  ColliderShape GetShape() const override;
};

}  // namespace bh
