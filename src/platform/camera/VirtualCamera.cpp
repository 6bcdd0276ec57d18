#include "platform/camera/VirtualCamera.h"

#include <cmath>

#include "platform/camera/CameraImpulseListener.h"
#include "platform/camera/CameraSystem.h"
#include "platform/core/Game.h"

namespace bh {
namespace {

// Frame-rate independent exponential catch-up: the part of 'initial' to cover in deltaTime so
// that all but 1% is covered after dampTime seconds, whatever the frame lengths.
float Damp(float initial, float dampTime, float deltaTime) {
  if (dampTime < 1e-4f || std::fabs(initial) < 1e-6f) return initial;
  if (deltaTime < 1e-6f) return 0.0f;
  constexpr float kLnResidual = 4.605170186f;  // -ln(0.01)
  return initial * (1.0f - std::exp(-kLnResidual * deltaTime / dampTime));
}

// The target's rotation about the world up axis only.
Quaternion Heading(Quaternion rotation) {
  const Vector3 up = Vector3::up();
  const Vector3 forward = rotation * Vector3::forward();
  Vector3 flat = Vector3::ProjectOnPlane(forward, up);
  if (flat.SqrMagnitude() < 1e-8f) {
    // Looking straight up or down: the target's up axis lies in the ground plane instead.
    const Vector3 targetUp = rotation * Vector3::up();
    flat = Vector3::ProjectOnPlane(forward.y > 0.0f ? -targetUp : targetUp, up);
  }
  return Quaternion::LookRotation(flat, up);
}

float YawOf(Vector3 direction) { return std::atan2(direction.x, direction.z) * Mathf::Rad2Deg; }
float PitchOf(Vector3 direction) { return -std::asin(Mathf::Clamp(direction.y, -1.0f, 1.0f)) * Mathf::Rad2Deg; }

}  // namespace

void VirtualCamera::OnEnable() {
  previousValid_ = false;
  CameraSystem::Of(GetGame()).AddVirtualCamera(*this);
  // A camera that has never been updated shows where it stands, until the next update.
  rawState_.position = GetTransform()->GetPosition();
  rawState_.rotation = GetTransform()->GetRotation();
  rawState_.fieldOfView = fieldOfView;
  rawState_.nearClipPlane = nearClipPlane;
  rawState_.farClipPlane = farClipPlane;
  state_ = rawState_;
}

void VirtualCamera::OnDisable() {
  if (CameraSystem* system = GetGame().FindSystem<CameraSystem>()) system->RemoveVirtualCamera(*this);
}

void VirtualCamera::MoveToTopOfPrioritySubqueue() {
  if (CameraSystem* system = GetGame().FindSystem<CameraSystem>(); system && IsActiveAndEnabled())
    activationOrder_ = system->NextActivationOrder();
}

Vector3 VirtualCamera::ComputePosition(float deltaTime, bool damp, Quaternion& bodyRotation) {
  Transform* self = GetTransform();
  Transform* target = follow.Get();
  bodyRotation = self->GetRotation();
  if (!target || body == CameraBody::None) return self->GetPosition();

  const Vector3 targetPosition = target->GetPosition();
  const Quaternion targetRotation = target->GetRotation();
  const bool worldAxes = body == CameraBody::Transposer && followOffsetInWorldSpace;
  const Quaternion space = worldAxes ? Quaternion::identity() : targetRotation;

  // The followed point lags the target per axis of the target's space.
  Vector3 point = targetPosition;
  if (damp) {
    Vector3 delta = Quaternion::Inverse(space) * (targetPosition - previousFollowPosition_);
    delta = {Damp(delta.x, damping.x, deltaTime), Damp(delta.y, damping.y, deltaTime),
             Damp(delta.z, damping.z, deltaTime)};
    point = previousFollowPosition_ + space * delta;
  }
  previousFollowPosition_ = point;

  if (body == CameraBody::Transposer) return point + space * followOffset;

  // Third-person rig: target -> shoulder (in the heading's axes, mirrored by the side) -> arm end
  // (up in the target's axes) -> camera (back along the target's forward).
  Vector3 shoulder = shoulderOffset;
  shoulder.x = Mathf::Lerp(-shoulderOffset.x, shoulderOffset.x, cameraSide);
  const Vector3 shoulderPoint = point + Heading(targetRotation) * shoulder;
  const Vector3 hand = shoulderPoint + targetRotation * Vector3(0.0f, verticalArmLength, 0.0f);
  bodyRotation = targetRotation;
  return hand - targetRotation * Vector3(0.0f, 0.0f, std::fmax(0.0f, cameraDistance));
}

Quaternion VirtualCamera::ComputeRotation(Vector3 position, Quaternion bodyRotation, float deltaTime, bool damp) {
  switch (aim) {
    case CameraAim::None:
      return bodyRotation;
    case CameraAim::SameAsFollowTarget: {
      Transform* target = follow.Get();
      return target ? target->GetRotation() : bodyRotation;
    }
    case CameraAim::Composer:
    case CameraAim::HardLookAt:
      break;
  }
  Transform* target = lookAt.Get();
  if (!target) return bodyRotation;
  const Vector3 aimed = target->GetPosition() + target->GetRotation() * trackedObjectOffset;
  const Vector3 direction = aimed - position;
  if (direction.SqrMagnitude() < 1e-10f) return damp ? rawState_.rotation : bodyRotation;
  const Quaternion desired = Quaternion::LookRotation(direction, Vector3::up());
  if (aim == CameraAim::HardLookAt || !damp) return desired;

  // Damped separately around the vertical axis and up and down, from last frame's aim.
  const Vector3 wanted = direction.Normalized();
  const Vector3 previous = rawState_.rotation * Vector3::forward();
  const float previousYaw = YawOf(previous), previousPitch = PitchOf(previous);
  const float yaw = previousYaw + Damp(Mathf::DeltaAngle(previousYaw, YawOf(wanted)), horizontalDamping, deltaTime);
  const float pitch = previousPitch + Damp(PitchOf(wanted) - previousPitch, verticalDamping, deltaTime);
  return Quaternion::Euler(pitch, yaw, 0.0f);
}

void VirtualCamera::UpdateCameraState(float deltaTime) {
  const bool damp = deltaTime >= 0.0f && previousValid_;
  Quaternion bodyRotation;
  const Vector3 position = ComputePosition(deltaTime, damp, bodyRotation);
  const Quaternion rotation = ComputeRotation(position, bodyRotation, deltaTime, damp);

  rawState_.position = position;
  rawState_.rotation = rotation.Normalized();
  rawState_.fieldOfView = Mathf::Clamp(fieldOfView, 1.0f, 179.0f);
  rawState_.nearClipPlane = nearClipPlane;
  rawState_.farClipPlane = farClipPlane;
  previousValid_ = true;
  GetTransform()->SetPositionAndRotation(rawState_.position, rawState_.rotation);

  state_ = rawState_;
  if (CameraSystem* system = GetGame().FindSystem<CameraSystem>(); system && system->HasImpulses())
    if (auto* listener = GetComponent<CameraImpulseListener>(); listener && listener->IsActiveAndEnabled())
      listener->ApplyTo(state_);
}

}  // namespace bh
