/*
 * Keeps a screen crosshair on one of the nearby enemies and lets the player drag it to another.
 * Update locks on when the enemy list has entries, turns trackpad drags into crosshair moves, and
 * otherwise pins the crosshair to the current target. Losing the target, its death or the end of a
 * drag leads to a new pick, reached by an eased slide. The paths share currentTarget, lockedOn and
 * isLerping: the target is set before a slide starts, and sticking pauses while isLerping is true.
 * Positions are compared in canvas coordinates, not screen pixels.
 */
#include "game/player/CrosshairDragController.h"

#include <algorithm>
#include <limits>

#include "platform/core/Game.h"
#include "platform/core/Singleton.h"
#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransformUtility.h"

namespace bh {

namespace {

// Fields of the role base, authored under the same names as the controller's own.
template <class M>
M CrosshairDragController::*Own(M LevelCrosshair::*member) {
  // A pointer to an inherited member carries the base class in its type; the cast gives it the
  // controller's type, like the other entries in the field table.
  return static_cast<M CrosshairDragController::*>(member);
}

}  // namespace

void CrosshairDragController::DescribeFields(FieldBuilder<CrosshairDragController>& f) {
  f("cam", &CrosshairDragController::cam)("crosshairImage", &CrosshairDragController::crosshairImage)(
      "nearByEnemies", Own(&LevelCrosshair::nearByEnemies))("dragLimitPanel", &CrosshairDragController::dragLimitPanel)(
      "maxPickScreenDistance", &CrosshairDragController::maxPickScreenDistance)(
      "CrossHairDuration", &CrosshairDragController::CrossHairDuration)("hysteresisPixels",
                                                                        &CrosshairDragController::hysteresisPixels)(
      "currentTarget", &CrosshairDragController::currentTarget)("currentIndex", &CrosshairDragController::currentIndex)(
      "lockedOn", &CrosshairDragController::lockedOn)("isDragging", &CrosshairDragController::isDragging)(
      "isDeactive", &CrosshairDragController::isDeactive)("dragOffset", &CrosshairDragController::dragOffset)(
      "crosshairRect", &CrosshairDragController::crosshairRect)("canvasRect", &CrosshairDragController::canvasRect)(
      "dragStartPos", &CrosshairDragController::dragStartPos)("dragThreshold", &CrosshairDragController::dragThreshold)(
      "isLerping", Own(&LevelCrosshair::isLerping))("trackpadChecker", &CrosshairDragController::trackpadChecker);
}

void CrosshairDragController::RegisterMethods(MethodTableBuilder<CrosshairDragController>& m) {
  m.Add("StickToTarget", &CrosshairDragController::StickToTarget);
  m.Add("MoveCrosshairToTarget", &CrosshairDragController::MoveCrosshairToTarget);
}

CrosshairDragController* CrosshairDragController::Instance() {
  return Singleton::FindAndKeep<CrosshairDragController>(Game::Current());
}

// ---------------------------------------------------------------- the crosshair element

RectTransform* CrosshairDragController::CrosshairRect() const {
  // The cached rect wins; the image is the fallback for calls made before Start has filled the
  // cache.
  if (RectTransform* r = crosshairRect.Get()) return r;
  Image* image = crosshairImage.Get();
  return image ? image->GetRectTransform() : nullptr;
}

GameObject* CrosshairDragController::CrosshairObject() const {
  RectTransform* r = CrosshairRect();
  return r ? r->GetGameObject() : nullptr;
}

Vector2 CrosshairDragController::CrosshairPosition() const {
  RectTransform* r = CrosshairRect();
  return r ? r->GetAnchoredPosition() : Vector2{};
}

void CrosshairDragController::SetCrosshairPosition(Vector2 position) {
  if (RectTransform* r = CrosshairRect()) r->SetAnchoredPosition(position);
}

// Update calls this every frame, so the object is touched only when its state really changes.
void CrosshairDragController::ShowCrosshair(bool shown) {
  GameObject* object = CrosshairObject();
  if (object && object->ActiveSelf() != shown) object->SetActive(shown);
}

Vector2 CrosshairDragController::ScreenPosition() const {
  RectTransform* r = CrosshairRect();
  return r ? RectTransformUtility::WorldToScreenPoint(nullptr, r->GetTransform()->GetPosition()) : Vector2{};
}

Vector2 CrosshairDragController::PointerOnCanvas() const {
  Vector2 local;
  if (RectTransform* canvas = canvasRect.Get())
    RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvas, Input::Of(GetGame()).MousePosition(), nullptr,
                                                             local);
  return local;
}

// The limits are the panel's own rect, used directly as crosshair coordinates: with x = -400 and
// width 800, a position of 450 becomes 400. Without a panel the drag is unbounded.
Vector2 CrosshairDragController::ClampToDragLimit(Vector2 position) const {
  RectTransform* panel = dragLimitPanel.Get();
  if (!panel) return position;
  const Rect r = panel->GetRect();
  return {Mathf::Clamp(position.x, r.x, r.x + r.width), Mathf::Clamp(position.y, r.y, r.y + r.height)};
}

// ---------------------------------------------------------------- lifecycle

void CrosshairDragController::Start() {
  // The scene names its trackpad (it may sit on a panel not shown yet, which has not registered
  // itself); without one authored, the registered trackpad is taken.
  if (!trackpadChecker) trackpadChecker = TrackpadChecker::Instance();
  if (Image* image = crosshairImage.Get()) {
    crosshairRect = image->GetRectTransform();
    // Projection needs this rect; while it is missing no enemy can be projected, so every pick
    // returns null.
    if (Canvas* canvas = image->GetCanvas()) canvasRect = canvas->GetComponent<RectTransform>();
    image->SetEnabled(false);  // invisible until the first lock-on
  }
}

void CrosshairDragController::Update() {
  // Deactivation comes first, so neither input nor sticking is handled while it lasts.
  if (isDeactive) {
    ShowCrosshair(false);
    return;
  }
  if (!lockedOn) {
    if (!nearByEnemies.empty()) {
      lockedOn = true;
      // Undoes the disabling in Start. Later hiding goes through the object's active state
      // instead, so both switches must be on for the crosshair to be seen.
      if (Image* image = crosshairImage.Get()) image->SetEnabled(true);
      currentTarget = GetBestTargetByCrosshair(nullptr);
      currentIndex = 0;
      ShowCrosshair(true);
    }
    if (!lockedOn) return;
  }
  ShowCrosshair(true);

  const Input& input = Input::Of(GetGame());
  if (input.GetMouseButtonDown(0)) {
    // Stored in canvas coordinates, the same units in which Drag measures the distance against
    // dragThreshold.
    dragStartPos = PointerOnCanvas();
    isDragging = false;
  }
  if (input.GetMouseButton(0)) Drag(PointerOnCanvas());
  // A press that stayed within the threshold never became a drag, so lifting it leaves the current
  // target alone.
  if (input.GetMouseButtonUp(0) && isDragging) Release();

  // Runs after the input so that a drag begun in this frame already keeps the crosshair from being
  // pulled back.
  if (!isDragging && currentTarget) StickToTarget();
}

void CrosshairDragController::Drag(Vector2 pointer) {
  const bool onTrackpad = trackpadChecker && trackpadChecker->isPointerDown;
  // The distance must exceed the threshold: with 10, a press at (100, 100) moved to (106, 108) is
  // exactly 10 away and does nothing, while (109, 112) is 15 away and starts the drag.
  if (!onTrackpad || Vector2::Distance(pointer, dragStartPos) <= dragThreshold) return;
  if (!isDragging) {
    // The crosshair keeps its place under the finger: it moves by what the finger moves from here.
    currentTarget.Reset();
    isDragging = true;
    // With the crosshair at (0, 50) and the pointer at (109, 112) the offset is (-109, -62), so
    // the first move lands on (0, 50) again and nothing jumps.
    dragOffset = CrosshairPosition() - pointer;
  }
  SetCrosshairPosition(ClampToDragLimit(pointer + dragOffset));
}

void CrosshairDragController::Release() {
  isDragging = false;
  isLerping = true;
  // The pick is measured from where the drag left the crosshair, so the enemy nearest to that spot
  // is taken.
  if (Transform* best = GetBestTargetByCrosshair(nullptr)) {
    currentTarget = best;
    lockedOn = true;
    MoveCrosshairToTarget(0.0f);
  }
}

// ---------------------------------------------------------------- aim assist

bool CrosshairDragController::ProjectToCanvas(Vector3 worldPos, Vector2& canvasPos) const {
  canvasPos = {};
  Camera* camera = cam.Get();
  RectTransform* canvas = canvasRect.Get();
  if (!camera || !canvas) return false;
  const Vector3 screen = camera->WorldToScreenPoint(worldPos);
  // A depth of zero or less means the point is not in front of the camera; its screen position
  // would be meaningless.
  if (screen.z <= 0.0f) return false;
  return RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvas, {screen.x, screen.y}, nullptr, canvasPos);
}

bool CrosshairDragController::Projects(const Transform* target, Vector2& canvasPos) const {
  return target && target->GetGameObject()->ActiveInHierarchy() && ProjectToCanvas(target->GetPosition(), canvasPos);
}

bool CrosshairDragController::InList(const Transform* target) const {
  return target && std::any_of(nearByEnemies.begin(), nearByEnemies.end(),
                               [target](const Handle<Transform>& h) { return h.Get() == target; });
}

// Returns the enemy whose projection lies nearest to the crosshair, or null when none projects
// within reach. The preferred target competes only if it is still listed and projects.
Transform* CrosshairDragController::GetBestTargetByCrosshair(Transform* prefer) {
  if (nearByEnemies.empty()) return nullptr;
  const Vector2 c = CrosshairPosition();

  Vector2 preferPos;
  const bool preferCounts = InList(prefer) && Projects(prefer, preferPos);
  const float preferDist = preferCounts ? (preferPos - c).SqrMagnitude() : std::numeric_limits<float>::max();

  const float maxSqr = maxPickScreenDistance * maxPickScreenDistance;
  Transform* best = nullptr;
  float bestDist = std::numeric_limits<float>::max();
  for (const Handle<Transform>& entry : nearByEnemies) {
    Vector2 pos;
    Transform* t = entry.Get();
    if (!Projects(t, pos)) continue;
    const float d = (pos - c).SqrMagnitude();
    // A maximum of zero or less removes the limit. Otherwise squares are compared to save the
    // root: with 100, an offset of (60, 80) gives 10000 and still counts.
    const bool inReach = maxPickScreenDistance <= 0.0f || d <= maxSqr;
    if (inReach && d < bestDist) {  // strictly nearer: ties keep the earlier entry
      best = t;
      bestDist = d;
    }
  }
  if (!best) return nullptr;
  // The preferred target holds on against a slightly nearer one, so the pick does not flicker
  // between two aim points at almost the same distance.
  if (preferCounts && prefer != best && preferDist <= bestDist + hysteresisPixels * hysteresisPixels) return prefer;
  return best;
}

void CrosshairDragController::StickToTarget() {
  Transform* target = currentTarget.Get();
  if (isLerping || !target) return;
  Vector2 pos;
  if (Projects(target, pos)) {
    SetCrosshairPosition(pos);
    return;
  }
  // The target has gone inactive or can't be projected. The crosshair still sits where it was last
  // seen, so the replacement is the enemy nearest to that place.
  lockedOn = false;
  if (Transform* next = GetBestTargetByCrosshair(nullptr)) {
    currentTarget = next;
    lockedOn = true;
    MoveCrosshairToTarget(0.0f);
  } else {
    currentTarget.Reset();
    ShowCrosshair(false);
  }
}

void CrosshairDragController::SwitchTarget(Transform* deadShootTarget) {
  if (deadShootTarget) {
    auto it = std::find_if(nearByEnemies.begin(), nearByEnemies.end(),
                           [deadShootTarget](const Handle<Transform>& h) { return h.Get() == deadShootTarget; });
    // The dead target leaves the list before the new pick, which could otherwise choose it again
    // while its object is still active.
    if (it != nearByEnemies.end()) nearByEnemies.erase(it);
    if (currentTarget.Get() == deadShootTarget) currentTarget.Reset();
  }
  lockedOn = false;
  isLerping = true;
  if (nearByEnemies.empty()) {
    currentTarget.Reset();
    ShowCrosshair(false);
    return;
  }
  currentTarget = GetBestTargetByCrosshair(nullptr);
  if (currentTarget) {
    lockedOn = true;
    MoveCrosshairToTarget(0.0f);
  }
}

// ---------------------------------------------------------------- the slide

void CrosshairDragController::MoveCrosshairToTarget(float delay) {
  // Only one slide may write the position, so a running one is stopped first. Callers set
  // currentTarget beforehand, because the slide reads it once any delay is over.
  StopRoutine(moveRoutine);
  moveRoutine = StartRoutine(MoveCrosshairSmoothly(delay));
}

Routine CrosshairDragController::MoveCrosshairSmoothly(float delay) {
  // No delay begins the slide in the calling frame: waiting for the next one would let that
  // frame's stick jump the crosshair onto the new target before the slide could ease it there.
  if (delay > 0.0f) co_await WaitForSeconds(delay);
  Transform* target = currentTarget.Get();
  if (!target) {
    moveRoutine = {};
    co_return;
  }
  isLerping = true;
  Vector2 to;
  if (!ProjectToCanvas(target->GetPosition(), to)) {
    moveRoutine = {};
    // Lowering the flag lets the next StickToTarget run, which finds the target unprojectable and
    // picks another.
    isLerping = false;
    co_return;
  }
  const Vector2 from = CrosshairPosition();
  // The end point is fixed when the slide begins. Smoothstep eases both ends: a quarter of the
  // time covers about 0.16 of the way, half covers 0.5. A duration of zero skips the loop and
  // jumps straight there.
  for (float elapsed = 0.0f; elapsed < CrossHairDuration;) {
    elapsed += GetGame().Time().deltaTime;
    const float s = Mathf::Clamp01(elapsed / CrossHairDuration);
    SetCrosshairPosition(from + (to - from) * (s * s * (3.0f - 2.0f * s)));
    co_await NextFrame();
  }
  SetCrosshairPosition(to);
  isLerping = false;
  // Forgotten before sticking: a stick that re-picks starts a new slide whose handle must stay.
  moveRoutine = {};
  // The target may have moved during the slide, so sticking closes the remaining gap; it may also
  // have been cleared meanwhile, hence the check.
  if (currentTarget) StickToTarget();
}

}  // namespace bh
