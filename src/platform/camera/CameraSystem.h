#pragma once
// The game's camera service: keeps the lists of enabled cameras, virtual cameras, brains, cutscene
// players and shake impulses, plays cutscenes in the animation phase and, after LateUpdate (and
// after the tweens), updates every active virtual camera and then every brain. Added to a game on
// first use by any of those components.
#include <cstdint>
#include <vector>

#include "platform/camera/CameraImpulse.h"
#include "platform/core/GameSystem.h"
#include "platform/core/Object.h"

namespace bh {

class Camera;
class CameraBrain;
class CutscenePlayer;
class Game;
class VirtualCamera;

class CameraSystem final : public GameSystem {
 public:
  explicit CameraSystem(Game& game) : game_(game) {}
  CameraSystem(const CameraSystem&) = delete;
  CameraSystem& operator=(const CameraSystem&) = delete;

  /// The game's camera system, added on first use.
  static CameraSystem& Of(Game& game);

  // ---- queries ----
  /// The first enabled camera tagged "MainCamera", kept while it stays so.
  Camera* MainCamera();
  std::vector<Camera*> Cameras() const;
  /// The active virtual camera of highest priority (ties: most recently activated), or null.
  VirtualCamera* HighestPriorityCamera() const;
  std::vector<VirtualCamera*> VirtualCameras() const;
  /// The brain on the main camera, else the first enabled brain.
  CameraBrain* ActiveBrain();
  /// Impulses still shaking.
  int ImpulseCount() const { return static_cast<int>(impulses_.size()); }
  bool HasImpulses() const { return !impulses_.empty(); }
  /// The summed shake now at 'listener' from the impulses on 'channelMask': a position offset and
  /// Euler angles in degrees.
  void ImpulseAt(Vector3 listener, int channelMask, bool use2DDistance, Vector3& position, Vector3& eulerAngles) const;

  // ---- frame ----
  /// Updates every active virtual camera for 'deltaTime' seconds (negative: snap, no damping).
  void UpdateVirtualCameras(float deltaTime);
  /// One immediate update of the whole rig: every virtual camera snaps to its targets and every
  /// brain cuts to its live camera, without waiting for the next frame.
  void UpdateImmediately();
  void Animate(float dt) override;
  void AfterLateUpdate() override;
  /// After other services' AfterLateUpdate (tweens), so the cameras see this frame's poses.
  int Order() const override { return 100; }

  // ---- registration (by the components) ----
  void AddCamera(Camera& camera);
  void RemoveCamera(Camera& camera);
  void AddVirtualCamera(VirtualCamera& camera);
  void RemoveVirtualCamera(VirtualCamera& camera);
  void AddBrain(CameraBrain& brain);
  void RemoveBrain(CameraBrain& brain);
  void AddCutscene(CutscenePlayer& player);
  void RemoveCutscene(CutscenePlayer& player);
  void AddImpulse(CameraImpulseEvent event);
  uint64_t NextActivationOrder() { return ++activationCounter_; }

 private:
  template <class T>
  static void Remove(std::vector<Handle<T>>& list, const T& item);
  template <class T>
  static std::vector<T*> Alive(const std::vector<Handle<T>>& list);
  double ImpulseClock(bool unscaled) const;

  Game& game_;
  std::vector<Handle<Camera>> cameras_;
  Handle<Camera> mainCamera_;
  std::vector<Handle<VirtualCamera>> virtualCameras_;
  std::vector<Handle<CameraBrain>> brains_;
  std::vector<Handle<CutscenePlayer>> cutscenes_;
  std::vector<CameraImpulseEvent> impulses_;
  uint64_t activationCounter_ = 0;
};

}  // namespace bh
