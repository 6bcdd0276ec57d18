#pragma once
// An explosion effect that damages and pushes everything within its radius once, when created.
#include "platform/camera/CameraImpulseSource.h"
#include "platform/core/Component.h"

namespace bh {

class explosionForce : public Component {
  BH_COMPONENT(explosionForce, Component)

 public:
  float radius = 5.0f;
  float power = 200.0f;
  float waitTime = 5.0f;
  float damage = 150.0f;
  Handle<CameraImpulseSource> impulseSource;

  void Start() override;

  static void DescribeFields(FieldBuilder<explosionForce>& f);
};

}  // namespace bh
