#pragma once
// A simple self-guided rocket: flies straight at a point and explodes there.
#include "platform/core/Component.h"

namespace bh {

class RocketScript : public Component {
  BH_COMPONENT(RocketScript, Component)

 public:
  float speed = 30.0f;
  Vector3 target;
  Handle<GameObject> explosionEffect;
  Vector3 moveDirection;
  Handle<GameObject> rocketModel;

  /// Launches the rocket at 'targetPoint'; 'effect' (may be null) is spawned where it explodes.
  void Init(Vector3 targetPoint, GameObject* effect);
  void Update() override;

  static void DescribeFields(FieldBuilder<RocketScript>& f);

 private:
  void Explode();
};

}  // namespace bh
