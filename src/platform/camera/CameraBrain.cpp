#include "platform/camera/CameraBrain.h"

#include <algorithm>

#include "platform/camera/Camera.h"
#include "platform/camera/CameraImpulseListener.h"
#include "platform/camera/CameraSystem.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Game.h"

namespace bh {

CameraBrain* CameraBrain::Active(Game& game) {
  CameraSystem* system = game.FindSystem<CameraSystem>();
  return system ? system->ActiveBrain() : nullptr;
}

void CameraBrain::Awake() { camera_.Reset(GetComponent<Camera>()); }

void CameraBrain::OnEnable() {
  // A brain starts (or restarts) with nothing shown yet: its first live camera is a cut.
  live_.Reset();
  blend_ = {};
  hasOutput_ = false;
  CameraSystem::Of(GetGame()).AddBrain(*this);
}

void CameraBrain::OnDisable() {
  if (CameraSystem* system = GetGame().FindSystem<CameraSystem>()) system->RemoveBrain(*this);
}

VirtualCamera* CameraBrain::ActiveVirtualCamera() const { return live_.Get(); }

Camera* CameraBrain::OutputCamera() const {
  if (Camera* c = camera_.Get()) return c;
  return GetComponent<Camera>();
}

bool CameraBrain::IsLive(const VirtualCamera* camera) const {
  if (!camera) return false;
  if (live_.Get() == camera) return true;
  return blend_.active && blend_.from.Get() == camera;
}

float CameraBrain::BlendProgress() const {
  if (!blend_.active || blend_.duration <= 0.0f) return 1.0f;
  return Mathf::Clamp01(blend_.elapsed / blend_.duration);
}

CameraBlendDefinition CameraBrain::LookupBlend(const VirtualCamera* from, const VirtualCamera* to) const {
  const std::string& fromName = from ? from->GetName() : std::string();
  const std::string& toName = to ? to->GetName() : std::string();
  const CameraBlendDefinition* anyToMe = nullptr;
  const CameraBlendDefinition* meToAny = nullptr;
  for (const CameraBlendDefinition& b : customBlends) {
    const bool fromMatches = b.from == fromName, toMatches = b.to == toName;
    if (fromMatches && toMatches) return b;
    if (b.from == kAnyCamera && toMatches && !anyToMe)
      anyToMe = &b;
    else if (fromMatches && b.to == kAnyCamera && !meToAny)
      meToAny = &b;
  }
  if (anyToMe) return *anyToMe;
  if (meToAny) return *meToAny;
  CameraBlendDefinition d;
  d.from = fromName;
  d.to = toName;
  d.style = defaultBlendStyle;
  d.time = defaultBlend;
  return d;
}

void CameraBrain::StartBlend(VirtualCamera* outgoing, VirtualCamera* incoming) {
  CameraBlendDefinition def = LookupBlend(outgoing, incoming);
  if (def.style == CameraBlendStyle::Cut || !(def.time > 0.0f)) {
    blend_ = {};
    return;
  }
  float duration = def.time;
  Blend next;
  next.fromState = output_;
  if (blend_.active) {
    // Backing out of a blend in progress toward where it came from takes only as long as the
    // way already made, so the camera does not slow down on its way back.
    if (outgoing && blend_.from.Get() == incoming && blend_.to.Get() == outgoing && blend_.duration <= def.time)
      duration = def.time * Mathf::Clamp01(blend_.elapsed / blend_.duration);
    // An interrupted blend is left from where it had got to: 'from' stays a snapshot.
  } else {
    next.from.Reset(outgoing);
  }
  next.active = duration > 0.0f;
  next.to.Reset(incoming);
  next.duration = duration;
  next.style = def.style;
  blend_ = next;
}

void CameraBrain::Tick(bool snap) {
  CameraSystem* system = GetGame().FindSystem<CameraSystem>();
  if (!system) return;
  const GameTime& time = GetGame().Time();
  const float deltaTime = ignoreTimeScale ? time.unscaledDeltaTime : time.deltaTime;

  VirtualCamera* best = system->HighestPriorityCamera();
  VirtualCamera* current = live_.Get();
  if (!best) {
    // Nothing to show: the camera keeps its pose, and the next live camera is cut to.
    live_.Reset();
    blend_ = {};
    return;
  }
  if (best != current || live_.IsDestroyed()) {
    const bool hadLive = current != nullptr || live_.IsDestroyed() || blend_.active;
    if (hasOutput_ && hadLive && !snap)
      StartBlend(current, best);
    else
      blend_ = {};
    live_.Reset(best);
  }
  if (snap) blend_ = {};

  const CameraState& target = best->State();
  if (blend_.active) {
    if (VirtualCamera* from = blend_.from.Get(); from && from->IsCandidate()) blend_.fromState = from->State();
    blend_.elapsed += std::max(0.0f, deltaTime);
    // Frame times add up with rounding: a blend ends on the frame that reaches its time.
    if (blend_.elapsed >= blend_.duration - 1e-4f) {
      blend_ = {};
      output_ = target;
    } else {
      output_ =
          CameraState::Lerp(blend_.fromState, target, EvaluateBlend(blend_.style, blend_.elapsed / blend_.duration));
    }
  } else {
    output_ = target;
  }
  hasOutput_ = true;
  Write(output_);
}

void CameraBrain::UpdateImmediately() {
  CameraSystem& system = CameraSystem::Of(GetGame());
  system.UpdateVirtualCameras(-1.0f);
  Tick(true);
}

void CameraBrain::Write(const CameraState& state) {
  CameraState shown = state;
  if (CameraSystem* system = GetGame().FindSystem<CameraSystem>(); system && system->HasImpulses())
    if (auto* listener = GetComponent<CameraImpulseListener>(); listener && listener->IsActiveAndEnabled())
      listener->ApplyTo(shown);
  GetTransform()->SetPositionAndRotation(shown.position, shown.rotation);
  if (Camera* camera = OutputCamera()) {
    camera->fieldOfView = shown.fieldOfView;
    camera->nearClipPlane = shown.nearClipPlane;
    camera->farClipPlane = shown.farClipPlane;
  }
}

}  // namespace bh
