/*
 * Scales the summed shake that the camera system reports at a point by gain, and adds it to a
 * camera state.
 */
#include "platform/camera/CameraImpulseListener.h"

#include "platform/camera/CameraSystem.h"
#include "platform/core/Game.h"

namespace bh {

void CameraImpulseListener::GetShake(Vector3 at, Vector3& positionOffset, Quaternion& rotationOffset) const {
  positionOffset = Vector3::zero();
  rotationOffset = Quaternion::identity();
  CameraSystem* system = GetGame().FindSystem<CameraSystem>();
  if (!system || gain <= 0.0f) return;
  Vector3 eulers;
  system->ImpulseAt(at, channelMask, use2DDistance, positionOffset, eulers);
  positionOffset *= gain;
  rotationOffset = Quaternion::Euler(eulers * gain);
}

void CameraImpulseListener::ApplyTo(CameraState& state) const {
  Vector3 offset;
  Quaternion turn;
  GetShake(state.position, offset, turn);
  state.position += offset;
  // The turn multiplies on the right, so it acts about the camera's own axes; normalizing keeps
  // rounding errors from building up.
  state.rotation = (state.rotation * turn).Normalized();
}

}  // namespace bh
