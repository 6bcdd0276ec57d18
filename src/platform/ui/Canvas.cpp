/*
 * Fits a root canvas's RectTransform to the screen and works out which canvas in a parent chain
 * decides scale and sorting. The parent walks skip disabled canvases, so a root is one with no
 * enabled canvas above it. EnsureCurrent snapshots the screen and scaler values and rewrites the
 * transform only when they differ from those last applied; StopDriving gives the transform up
 * again.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/Game.h"
#include "platform/display/Screen.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/RectTransform.h"

namespace bh {

namespace {
Canvas* EnabledCanvasOn(Transform* t) {
  const RectTransform* rt = RectTransform::Of(*t->GetGameObject());
  Canvas* c = rt ? rt->Parts().canvas : t->GetGameObject()->GetComponent<Canvas>();
  return c && c->IsEnabled() ? c : nullptr;
}
}  // namespace

bool Canvas::IsRootCanvas() const {
  Transform* t = GetTransform();
  for (Transform* p = t ? t->GetParent() : nullptr; p; p = p->GetParent())
    if (EnabledCanvasOn(p)) return false;
  return true;
}

// Keeps overwriting the result on the way up, so the topmost enabled canvas wins; with none above,
// the canvas itself is returned.
Canvas* Canvas::GetRootCanvas() const {
  Canvas* root = const_cast<Canvas*>(this);
  Transform* t = GetTransform();
  for (Transform* p = t ? t->GetParent() : nullptr; p; p = p->GetParent())
    if (Canvas* c = EnabledCanvasOn(p)) root = c;
  return root;
}

float Canvas::ScaleFactor() const {
  Canvas* root = GetRootCanvas();
  // Refreshes the root first, so a screen or scaler change since the last update is already in the
  // result. A root that isn't driven, such as a world-space one, gives 1.
  root->EnsureCurrent();
  return root->driving_ ? root->drivenScale_ : 1.0f;
}

int Canvas::EffectiveSortingOrder() const {
  if (HasOwnLayer()) return sortingOrder;
  for (Transform* p = GetTransform()->GetParent(); p; p = p->GetParent())
    if (Canvas* c = EnabledCanvasOn(p)) return c->EffectiveSortingOrder();
  return sortingOrder;
}

void Canvas::Awake() {
  if (!GetComponent<RectTransform>()) GetGameObject()->AddComponent<RectTransform>();
  if (renderMode == RenderMode::ScreenSpaceCamera)
    GetGame().GetLog().Warning(
        fmt::format("Canvas '{}': screen-space camera canvases are drawn as overlays", GetName()));
}

void Canvas::OnEnable() {
  EventSystem::Of(GetGame()).RegisterCanvas(*this);
  EnsureCurrent();
}

void Canvas::OnDisable() {
  if (EventSystem* es = GetGame().FindSystem<EventSystem>()) es->UnregisterCanvas(*this);
  StopDriving();
}

void Canvas::OnDestroy() { StopDriving(); }

void Canvas::StopDriving() {
  // Lets OnDisable and OnDestroy both call this; the second call does nothing.
  if (!driving_) return;
  driving_ = false;
  if (RectTransform* rt = GetComponent<RectTransform>()) {
    rt->driven_ = false;
    rt->driver_.Reset();
  }
}

Canvas::Inputs Canvas::CurrentInputs() const {
  if (!screen_) screen_ = &GetGame().State<Screen>();  // the game's state lives as long as the game
  const Screen& screen = *screen_;
  Inputs in;
  in.width = screen.width;
  in.height = screen.height;
  in.dpi = screen.dpi;
  const RectTransform* rt = RectTransform::Of(*GetGameObject());
  const CanvasScaler* scaler = rt ? rt->Parts().scaler : GetComponent<CanvasScaler>();
  if (scaler && scaler->IsEnabled()) {
    in.scaled = true;
    in.mode = static_cast<int>(scaler->uiScaleMode);
    in.match = static_cast<int>(scaler->screenMatchMode);
    in.unit = static_cast<int>(scaler->physicalUnit);
    in.factor = scaler->scaleFactor;
    in.matchWidthOrHeight = scaler->matchWidthOrHeight;
    in.fallbackDpi = scaler->fallbackScreenDPI;
    in.reference = scaler->referenceResolution;
  }
  return in;
}

void Canvas::EnsureCurrent() {
  if (!GetGameObject()) return;
  // A world-space canvas keeps the rectangle and place its content gave it.
  if (renderMode == RenderMode::WorldSpace || !IsActiveAndEnabled() || !IsRootCanvas()) {
    StopDriving();
    return;
  }
  const Inputs inputs = CurrentInputs();
  // After StopDriving the flag is false, so even unchanged inputs are applied again.
  if (driving_ && inputs == drivenInputs_) return;
  const Vector2 size(Mathf::Max(1.0f, static_cast<float>(inputs.width)),
                     Mathf::Max(1.0f, static_cast<float>(inputs.height)));
  RectTransform* rt = RectTransform::Of(*GetGameObject());
  const CanvasScaler* scaler = rt ? rt->Parts().scaler : GetComponent<CanvasScaler>();
  // The scaler is non-null here when scaled is set, as CurrentInputs found it by the same lookup.
  float scale = inputs.scaled ? scaler->ComputeScaleFactor(size, inputs.dpi) : 1.0f;
  if (!(scale > 1e-4f)) scale = 1e-4f;  // also catches NaN from a bad reference resolution
  // Recorded before the writes below, so a call arriving during them with equal inputs returns
  // early.
  driving_ = true;
  drivenInputs_ = inputs;
  drivenScale_ = scale;

  if (!rt) rt = GetGameObject()->AddComponent<RectTransform>();
  rt->driven_ = true;
  rt->driver_.Reset(this);
  Transform* t = GetTransform();
  t->SetPosition(Vector3(size.x * 0.5f, size.y * 0.5f, 0.0f));
  t->SetRotation(Quaternion::identity());
  t->SetLocalScale(Vector3(scale, scale, scale));
  // On a 1920x1080 screen at scale 2 the rectangle is 960x540 units, centred at (960, 540), and
  // covers the whole screen once scaled.
  rt->Drive(size / scale);
}

}  // namespace bh
