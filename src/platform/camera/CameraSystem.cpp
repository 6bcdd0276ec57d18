/*
 * Keeps handle lists of cameras, virtual cameras, brains and cutscenes, plus the running impulses,
 * and drives them each frame. Animate advances the cutscenes; AfterLateUpdate then drops dead
 * handles and finished impulses, updates the virtual cameras and lastly ticks the brains. A handle
 * turns null when its object is gone, so readers test it before use. Components enter and leave
 * the lists through the Add and Remove methods.
 */
#include "platform/camera/CameraSystem.h"

#include <algorithm>

#include "platform/camera/Camera.h"
#include "platform/camera/CameraBrain.h"
#include "platform/camera/CutscenePlayer.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Game.h"

namespace bh {

CameraSystem& CameraSystem::Of(Game& game) {
  if (CameraSystem* s = game.FindSystem<CameraSystem>()) return *s;
  return *game.AddSystem(std::make_unique<CameraSystem>(game));
}

template <class T>
void CameraSystem::Remove(std::vector<Handle<T>>& list, const T& item) {
  // Drops dead handles along with the item. The Add methods call this first, so registering twice
  // leaves a single entry, moved to the end of the list.
  list.erase(std::remove_if(list.begin(), list.end(), [&](const Handle<T>& h) { return h.Get() == &item || !h; }),
             list.end());
}

template <class T>
std::vector<T*> CameraSystem::Alive(const std::vector<Handle<T>>& list) {
  // The result is separate from the handle list, so callers can loop over it while components
  // register or leave. Its plain pointers don't notice destruction: use them at once and don't
  // store them.
  std::vector<T*> out;
  out.reserve(list.size());
  for (const Handle<T>& h : list)
    if (T* t = h.Get(); t && t->IsActiveAndEnabled()) out.push_back(t);
  return out;
}

// ---------------------------------------------------------------- cameras

void CameraSystem::AddCamera(Camera& camera) {
  Remove(cameras_, camera);
  cameras_.emplace_back(&camera);
}

void CameraSystem::RemoveCamera(Camera& camera) {
  Remove(cameras_, camera);
  if (mainCamera_.Get() == &camera) mainCamera_.Reset();
}

Camera* CameraSystem::MainCamera() {
  if (Camera* c = mainCamera_.Get(); c && c->IsActiveAndEnabled() && c->CompareTag(Camera::kMainCameraTag)) return c;
  // The cache is empty, or its camera died, was disabled or lost its tag. The first match in
  // registration order takes its place.
  mainCamera_.Reset();
  for (const Handle<Camera>& h : cameras_)
    if (Camera* c = h.Get(); c && c->IsActiveAndEnabled() && c->CompareTag(Camera::kMainCameraTag)) {
      mainCamera_.Reset(c);
      return c;
    }
  return nullptr;
}

std::vector<Camera*> CameraSystem::Cameras() const { return Alive(cameras_); }

// ---------------------------------------------------------------- virtual cameras and brains

void CameraSystem::AddVirtualCamera(VirtualCamera& camera) {
  Remove(virtualCameras_, camera);
  // Each registration takes a higher number, so a camera shown again wins a priority tie against
  // those registered before it.
  camera.activationOrder_ = NextActivationOrder();
  virtualCameras_.emplace_back(&camera);
}

void CameraSystem::RemoveVirtualCamera(VirtualCamera& camera) { Remove(virtualCameras_, camera); }

VirtualCamera* CameraSystem::HighestPriorityCamera() const {
  VirtualCamera* best = nullptr;
  for (const Handle<VirtualCamera>& h : virtualCameras_) {
    VirtualCamera* c = h.Get();
    if (!c || !c->IsCandidate()) continue;
    // Priorities 10, 20, 20 with activation orders 3, 1, 2 pick the third camera: 20 beats 10,
    // then order 2 beats order 1.
    if (!best || c->priority > best->priority ||
        (c->priority == best->priority && c->ActivationOrder() > best->ActivationOrder()))
      best = c;
  }
  return best;
}

std::vector<VirtualCamera*> CameraSystem::VirtualCameras() const { return Alive(virtualCameras_); }

void CameraSystem::AddBrain(CameraBrain& brain) {
  Remove(brains_, brain);
  brains_.emplace_back(&brain);
}

void CameraSystem::RemoveBrain(CameraBrain& brain) { Remove(brains_, brain); }

CameraBrain* CameraSystem::ActiveBrain() {
  if (Camera* main = MainCamera())
    if (auto* brain = main->GetComponent<CameraBrain>(); brain && brain->IsActiveAndEnabled()) return brain;
  for (const Handle<CameraBrain>& h : brains_)
    if (CameraBrain* b = h.Get(); b && b->IsActiveAndEnabled()) return b;
  return nullptr;
}

void CameraSystem::UpdateVirtualCameras(float deltaTime) {
  // Over a copy of the list, in case an update shows or hides a camera.
  for (VirtualCamera* c : Alive(virtualCameras_)) c->UpdateCameraState(deltaTime);
}

void CameraSystem::UpdateImmediately() {
  UpdateVirtualCameras(-1.0f);
  for (CameraBrain* b : Alive(brains_)) b->Tick(true);
}

// ---------------------------------------------------------------- cutscenes

void CameraSystem::AddCutscene(CutscenePlayer& player) {
  Remove(cutscenes_, player);
  cutscenes_.emplace_back(&player);
}

void CameraSystem::RemoveCutscene(CutscenePlayer& player) { Remove(cutscenes_, player); }

// ---------------------------------------------------------------- impulses

double CameraSystem::ImpulseClock(bool unscaled) const {
  return unscaled ? game_.Time().unscaledTime : game_.Time().time;
}

void CameraSystem::AddImpulse(CameraImpulseEvent event) {
  // The age is later measured on this same clock. Mixing scaled and unscaled time would give wrong
  // ages once the time scale differs from 1.
  event.startTime = ImpulseClock(event.definition.ignoreTimeScale);
  event.Randomize(game_.GetRandom());
  impulses_.push_back(std::move(event));
}

void CameraSystem::ImpulseAt(Vector3 listener, int channelMask, bool use2DDistance, Vector3& position,
                             Vector3& eulerAngles) const {
  position = Vector3::zero();
  eulerAngles = Vector3::zero();
  for (const CameraImpulseEvent& e : impulses_) {
    // One shared bit is enough: channel 2 against mask 3 gives 2 and is felt, channel 4 against
    // mask 3 gives 0 and is skipped.
    if ((e.definition.channel & channelMask) == 0) continue;
    const float age = static_cast<float>(ImpulseClock(e.definition.ignoreTimeScale) - e.startTime);
    e.Accumulate(age, listener, use2DDistance, position, eulerAngles);
  }
}

// ---------------------------------------------------------------- frame

void CameraSystem::Animate(float dt) {
  const float unscaled = game_.Time().unscaledDeltaTime;
  // A copy: a cutscene's events may show, hide or start other cutscenes.
  std::vector<Handle<CutscenePlayer>> playing = cutscenes_;
  // Each handle is tested just before its turn, so a player that died or was disabled through an
  // earlier cutscene's events is skipped.
  for (const Handle<CutscenePlayer>& h : playing)
    if (CutscenePlayer* p = h.Get(); p && p->IsActiveAndEnabled()) p->Advance(dt, unscaled);
}

void CameraSystem::AfterLateUpdate() {
  auto dropDead = [](auto& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& h) { return !h; }), list.end());
  };
  dropDead(cameras_);
  dropDead(virtualCameras_);
  dropDead(brains_);
  dropDead(cutscenes_);
  // An impulse of 0.5 s that started at 10.0 goes once its clock reaches 10.5. This runs before
  // the cameras update, so they don't sample finished impulses.
  impulses_.erase(std::remove_if(impulses_.begin(), impulses_.end(),
                                 [&](const CameraImpulseEvent& e) {
                                   return ImpulseClock(e.definition.ignoreTimeScale) - e.startTime >= e.Duration();
                                 }),
                  impulses_.end());

  // Virtual cameras damp on the clock of the brain that shows them.
  CameraBrain* brain = ActiveBrain();
  const GameTime& time = game_.Time();
  // Without an active brain the scaled delta time is used.
  UpdateVirtualCameras(brain && brain->ignoreTimeScale ? time.unscaledDeltaTime : time.deltaTime);
  for (CameraBrain* b : Alive(brains_)) b->Tick(false);
}

}  // namespace bh
