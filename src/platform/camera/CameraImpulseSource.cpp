/*
 * Turns a bare call, a force or a velocity into one impulse event and hands it to the camera
 * system.
 */
#include "platform/camera/CameraImpulseSource.h"

#include "platform/camera/CameraSystem.h"
#include "platform/core/Game.h"

namespace bh {

void CameraImpulseSource::GenerateImpulse() { GenerateImpulse(defaultVelocity); }

// With a default velocity of (0, -1, 0), a force of 2 gives (0, -2, 0) and a force of 0 raises
// nothing.
void CameraImpulseSource::GenerateImpulse(float force) { GenerateImpulse(defaultVelocity * force); }

void CameraImpulseSource::GenerateImpulse(Vector3 velocity) {
  GenerateImpulseAt(GetTransform()->GetPosition(), velocity);
}

void CameraImpulseSource::GenerateImpulseAt(Vector3 position, Vector3 velocity) {
  if (velocity.SqrMagnitude() <= 0.0f) return;  // nothing to feel
  CameraImpulseEvent event;
  event.definition = impulseDefinition;
  event.origin = position;
  event.velocity = velocity;
  CameraSystem::Of(GetGame()).AddImpulse(std::move(event));
}

}  // namespace bh
