#pragma once
// Raises camera-shake impulses from its object's position: explosions, recoil, impacts. Listeners
// (on virtual cameras or on the camera brain) near enough feel them.
#include "platform/camera/CameraImpulse.h"
#include "platform/core/Component.h"

namespace bh {

class CameraImpulseSource final : public Component {
  BH_COMPONENT(CameraImpulseSource, Component)

 public:
  CameraImpulseDefinition impulseDefinition;
  /// Direction and strength of GenerateImpulse() without arguments.
  Vector3 defaultVelocity{0.0f, -1.0f, 0.0f};

  static void DescribeFields(FieldBuilder<CameraImpulseSource>& f) {
    f("impulseDefinition", &CameraImpulseSource::impulseDefinition)("defaultVelocity",
                                                                    &CameraImpulseSource::defaultVelocity);
  }
  static void RegisterMethods(MethodTableBuilder<CameraImpulseSource>& m) {
    m.Add("GenerateImpulse", static_cast<void (CameraImpulseSource::*)()>(&CameraImpulseSource::GenerateImpulse));
    m.Add("GenerateImpulseWithForce", &CameraImpulseSource::GenerateImpulseWithForce);
  }

  /// An impulse of defaultVelocity from this object's position.
  void GenerateImpulse();
  /// An impulse of defaultVelocity scaled by 'force'.
  void GenerateImpulse(float force);
  void GenerateImpulseWithForce(float force) { GenerateImpulse(force); }
  /// An impulse whose direction and strength are 'velocity'.
  void GenerateImpulse(Vector3 velocity);
  /// An impulse from 'position' (world) instead of this object's position.
  void GenerateImpulseAt(Vector3 position, Vector3 velocity);
};

}  // namespace bh
