#pragma once
// A camera position and lens that the camera brain may show. Each frame the camera system works
// out its state from its targets: the body places it (a third-person rig behind the follow
// target's shoulder, a fixed offset from the follow target, or its own Transform when there is no
// follow target), the aim turns it (toward the look-at target plus a tracked-object offset, or
// not at all). The result is written back into its own Transform, so a camera that stops
// following stays where it was. The brain shows the active one with the highest priority.
#include <cstdint>

#include "platform/camera/CameraState.h"
#include "platform/core/Component.h"
#include "platform/core/Transform.h"

namespace bh {

/// How a virtual camera is positioned.
enum class CameraBody {
  None,               // at its own Transform's position
  ThirdPersonFollow,  // over the follow target's shoulder, looking where the target looks
  Transposer,         // at a fixed offset from the follow target
};

/// How a virtual camera is turned.
enum class CameraAim {
  None,                // as the body leaves it (its own Transform's rotation without a body)
  Composer,            // toward the look-at target plus trackedObjectOffset, damped
  HardLookAt,          // straight at the look-at target plus trackedObjectOffset, no damping
  SameAsFollowTarget,  // the follow target's rotation
};

class VirtualCamera final : public Component {
  BH_COMPONENT(VirtualCamera, Component)

 public:
  /// Higher wins the brain; ties go to the most recently activated camera.
  int priority = 10;
  /// What the body follows (null: the camera stays where its Transform is).
  Handle<Transform> follow;
  /// What the aim turns toward (null: no turning by the aim).
  Handle<Transform> lookAt;

  // ---- lens ----
  /// Vertical field of view in degrees [Limits: 1..179].
  float fieldOfView = 60.0f;
  float nearClipPlane = 0.1f;
  float farClipPlane = 5000.0f;

  // ---- body ----
  CameraBody body = CameraBody::ThirdPersonFollow;
  /// Third-person: the shoulder's offset from the follow target, in the target's heading space.
  Vector3 shoulderOffset{0.5f, -0.4f, 0.0f};
  /// Third-person: height of the camera arm above the shoulder, in the target's space.
  float verticalArmLength = 0.4f;
  /// Third-person: 1 puts the camera on the shoulder's side, 0 mirrors it to the other side,
  /// 0.5 centres it [Limits: 0..1].
  float cameraSide = 1.0f;
  /// Third-person: distance behind the arm's end along the target's forward [Limits: >= 0].
  float cameraDistance = 2.0f;
  /// Transposer: the camera's offset from the follow target.
  Vector3 followOffset{0.0f, 0.0f, -10.0f};
  /// Transposer: followOffset in world axes instead of the target's.
  bool followOffsetInWorldSpace = false;
  /// Seconds to catch up with the follow target, per axis of its space (0: rigid)
  /// [Limits: >= 0]; about 99% of a jump is made up in that time.
  Vector3 damping{0.1f, 0.5f, 0.3f};

  // ---- aim ----
  CameraAim aim = CameraAim::Composer;
  /// The aimed point's offset from the look-at target, in the target's space.
  Vector3 trackedObjectOffset;
  /// Composer: seconds to catch up when the aimed point moves sideways / up and down (0: rigid).
  float horizontalDamping = 0.5f;
  float verticalDamping = 0.5f;

  static void DescribeFields(FieldBuilder<VirtualCamera>& f) {
    f("priority", &VirtualCamera::priority)("follow", &VirtualCamera::follow)("lookAt", &VirtualCamera::lookAt)(
        "fieldOfView", &VirtualCamera::fieldOfView)("nearClipPlane", &VirtualCamera::nearClipPlane)(
        "farClipPlane", &VirtualCamera::farClipPlane)("body", &VirtualCamera::body)(
        "shoulderOffset", &VirtualCamera::shoulderOffset)("verticalArmLength", &VirtualCamera::verticalArmLength)(
        "cameraSide", &VirtualCamera::cameraSide)("cameraDistance", &VirtualCamera::cameraDistance)(
        "followOffset", &VirtualCamera::followOffset)(
        "followOffsetInWorldSpace", &VirtualCamera::followOffsetInWorldSpace)("damping", &VirtualCamera::damping)(
        "aim", &VirtualCamera::aim)("trackedObjectOffset", &VirtualCamera::trackedObjectOffset)(
        "horizontalDamping", &VirtualCamera::horizontalDamping)("verticalDamping", &VirtualCamera::verticalDamping);
  }

  void OnEnable() override;
  void OnDisable() override;

  /// The state of the last update, with camera shake from a listener on this object.
  const CameraState& State() const { return state_; }
  /// Active in the hierarchy and enabled: a candidate for the brain.
  bool IsCandidate() const { return IsActiveAndEnabled(); }
  /// Order of activation among virtual cameras (larger: activated later).
  uint64_t ActivationOrder() const { return activationOrder_; }
  /// Makes this the most recently activated camera, so it wins ties of priority.
  void MoveToTopOfPrioritySubqueue();
  /// Forgets the previous frame, so the next update snaps to the targets without damping (after
  /// a teleport, for example).
  void InvalidatePreviousState() { previousValid_ = false; }
  bool PreviousStateIsValid() const { return previousValid_; }

  /// Works out the state for a frame of deltaTime seconds; a negative deltaTime snaps (no damping).
  /// The camera system calls this once per frame for every active virtual camera.
  void UpdateCameraState(float deltaTime);

 private:
  friend class CameraSystem;
  Vector3 ComputePosition(float deltaTime, bool damp, Quaternion& bodyRotation);
  Quaternion ComputeRotation(Vector3 position, Quaternion bodyRotation, float deltaTime, bool damp);

  CameraState rawState_;  // before shake; what damping continues from
  CameraState state_;
  Vector3 previousFollowPosition_;  // damped follow point
  bool previousValid_ = false;
  uint64_t activationOrder_ = 0;
};

}  // namespace bh

BH_ENUM_NAMES(bh::CameraBody, {"None", 0}, {"ThirdPersonFollow", 1}, {"Transposer", 2});
BH_ENUM_NAMES(bh::CameraAim, {"None", 0}, {"Composer", 1}, {"HardLookAt", 2}, {"SameAsFollowTarget", 3});
