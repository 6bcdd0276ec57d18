#pragma once
// Keeps an enemy's aim point on its chest as the body animates.
#include "platform/animation/Animator.h"
#include "platform/core/Component.h"

namespace bh {

class CrosshairFollower : public Component {
  BH_COMPONENT(CrosshairFollower, Component)

 public:
  Handle<Animator> animator;
  Vector3 offset{0.0f, 0.2f, 0.0f};
  float smoothSpeed = 10.0f;
  Handle<Transform> chestBone;

  void Start() override;
  void LateUpdate() override;

  static void DescribeFields(FieldBuilder<CrosshairFollower>& f);
};

}  // namespace bh
