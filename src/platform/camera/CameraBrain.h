#pragma once
// Sits on the real camera's object and shows the live virtual camera: the active one with the
// highest priority (ties: the most recently activated). When the live camera changes it blends
// from what was shown to the new camera over the blend time (position, rotation and lens), in
// game time unless ignoreTimeScale is set. With no active virtual camera it leaves the camera
// alone. The camera system updates it after LateUpdate, once the virtual cameras are updated.
#include <string>
#include <string_view>
#include <vector>

#include "platform/camera/CameraState.h"
#include "platform/core/Component.h"

namespace bh {

class Camera;
class Game;
class VirtualCamera;

/// A blend between two named virtual cameras (their objects' names); either name may be
/// CameraBrain::kAnyCamera.
struct CameraBlendDefinition {
  std::string from;
  std::string to;
  CameraBlendStyle style = CameraBlendStyle::EaseInOut;
  /// Seconds [Limits: >= 0; 0 is a cut].
  float time = 2.0f;

  static void DescribeFields(FieldBuilder<CameraBlendDefinition>& f) {
    f("from", &CameraBlendDefinition::from)("to", &CameraBlendDefinition::to)("style", &CameraBlendDefinition::style)(
        "time", &CameraBlendDefinition::time);
  }
};

class CameraBrain final : public Component {
  BH_COMPONENT(CameraBrain, Component)

 public:
  /// Matches any camera in a custom blend.
  static constexpr std::string_view kAnyCamera = "**ANY CAMERA**";

  /// Seconds of a blend without a custom one [Limits: >= 0; 0 cuts].
  float defaultBlend = 2.0f;
  CameraBlendStyle defaultBlendStyle = CameraBlendStyle::EaseInOut;
  /// Blends for particular pairs of cameras; an exact pair wins over "any camera" entries.
  std::vector<CameraBlendDefinition> customBlends;
  /// Blend and damp on real time, so they run while the game is paused.
  bool ignoreTimeScale = false;

  static void DescribeFields(FieldBuilder<CameraBrain>& f) {
    f("defaultBlend", &CameraBrain::defaultBlend)("defaultBlendStyle", &CameraBrain::defaultBlendStyle)(
        "customBlends", &CameraBrain::customBlends)("ignoreTimeScale", &CameraBrain::ignoreTimeScale);
  }
  static void RegisterMethods(MethodTableBuilder<CameraBrain>& m) {
    m.Add("ManualUpdate", &CameraBrain::ManualUpdate);
    m.Add("UpdateImmediately", &CameraBrain::UpdateImmediately);
  }

  /// The brain of the main camera, else the first enabled brain; null when there is none.
  static CameraBrain* Active(Game& game);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  /// The camera shown now (the blend's destination while blending), or null.
  VirtualCamera* ActiveVirtualCamera() const;
  /// True while a blend between two cameras is in progress.
  bool IsBlending() const { return blend_.active; }
  /// Whether 'camera' contributes to what is shown: the live camera, or the outgoing one of a blend.
  bool IsLive(const VirtualCamera* camera) const;
  /// Linear progress of the running blend in [0, 1]; 1 when not blending.
  float BlendProgress() const;
  /// Seconds of the running blend; 0 when not blending.
  float BlendDuration() const { return blend_.active ? blend_.duration : 0.0f; }
  /// The state written to the camera last (before shake from a listener on this object).
  const CameraState& CurrentState() const { return output_; }
  /// The camera this brain drives (on its own object), or null.
  Camera* OutputCamera() const;
  /// The blend used from 'from' to 'to': the matching custom blend, else the default.
  CameraBlendDefinition LookupBlend(const VirtualCamera* from, const VirtualCamera* to) const;

  /// Updates every virtual camera and this brain now, without damping, and cuts to the live camera
  /// (ending any blend): for placing the view after a teleport, before the next frame.
  void UpdateImmediately();
  /// Same as UpdateImmediately.
  void ManualUpdate() { UpdateImmediately(); }

  /// One update: picks the live camera, advances the blend and writes the camera. The camera system
  /// calls it every frame; 'snap' ends blends and cuts.
  void Tick(bool snap);

 private:
  struct Blend {
    bool active = false;
    Handle<VirtualCamera> from;  // empty when blending from a snapshot (an interrupted blend)
    CameraState fromState;       // the outgoing camera's last known state
    Handle<VirtualCamera> to;
    float elapsed = 0.0f;
    float duration = 0.0f;
    CameraBlendStyle style = CameraBlendStyle::EaseInOut;
  };
  void StartBlend(VirtualCamera* outgoing, VirtualCamera* incoming);
  void Write(const CameraState& state);

  Handle<Camera> camera_;
  Handle<VirtualCamera> live_;
  bool hasOutput_ = false;
  CameraState output_;
  Blend blend_;
};

}  // namespace bh
