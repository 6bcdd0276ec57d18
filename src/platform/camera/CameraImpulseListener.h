#pragma once
// Makes the camera feel shake impulses. On a virtual camera's object it shakes that camera's
// state; on the camera brain's object it shakes the brain's final output.
#include "platform/camera/CameraState.h"
#include "platform/core/Component.h"

namespace bh {

class CameraImpulseListener final : public Component {
  BH_COMPONENT(CameraImpulseListener, Component)

 public:
  /// Multiplier of every felt impulse (0: none) [Limits: >= 0].
  float gain = 1.0f;
  /// Channels reacted to: impulses whose channel shares a bit.
  int channelMask = 1;
  /// Distances measured in the ground plane only.
  bool use2DDistance = false;

  static void DescribeFields(FieldBuilder<CameraImpulseListener>& f) {
    f("gain", &CameraImpulseListener::gain)("channelMask", &CameraImpulseListener::channelMask)(
        "use2DDistance", &CameraImpulseListener::use2DDistance);
  }

  /// The shake felt now at 'at': a world position offset and a turn to apply after the rotation.
  void GetShake(Vector3 at, Vector3& positionOffset, Quaternion& rotationOffset) const;
  /// Shakes 'state' in place (measured from its position).
  void ApplyTo(CameraState& state) const;
};

}  // namespace bh
