/*
 * Turns screen points into points on a rectangle's plane by casting a ray straight into the
 * screen. The containment test builds on the local conversion, which builds on the world one, so a
 * refused camera or a missed plane fails all three. Results are zeroed before the checks.
 */
#include "platform/ui/RectTransformUtility.h"

#include <cmath>

#include "platform/core/Game.h"
#include "platform/ui/RectTransform.h"

namespace bh::RectTransformUtility {

namespace {
bool RefuseCamera(const RectTransform& rect, const Camera* cam) {
  if (!cam) return false;
  // Without a GameObject there is no log to reach, but the camera is still refused.
  if (GameObject* go = rect.GetGameObject())
    go->GetGame().GetLog().Warning(fmt::format(
        "RectTransformUtility: '{}' belongs to a screen-space overlay canvas; pass no camera", rect.GetName()));
  return true;
}
}  // namespace

bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                        Vector3& world) {
  world = Vector3::zero();
  if (RefuseCamera(rect, cam)) return false;
  const Transform* t = rect.GetTransform();
  if (!t) return false;
  // The plane comes from the Transform, so the layout has to be written there first.
  rect.SyncLayout();
  // A ray into the screen from in front of the canvas, met with the rectangle's plane.
  const Vector3 origin(screenPoint.x, screenPoint.y, -100.0f);
  const Vector3 dir = Vector3::forward();
  // For an unturned rectangle at z 0, denom is -1 and enter is -100 / -1 = 100, which brings the
  // ray from z -100 to the plane.
  const Vector3 normal = t->GetRotation() * Vector3::back();
  const float denom = Vector3::Dot(dir, normal);
  // Edge-on, the ray runs along the plane and the division would blow up.
  if (std::fabs(denom) < 1e-6f) return false;
  const float enter = Vector3::Dot(t->GetPosition() - origin, normal) / denom;
  // The plane lies behind the ray's start.
  if (enter < 0.0f) return false;
  world = origin + dir * enter;
  return true;
}

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* cam,
                                        Vector2& local) {
  local = Vector2::zero();
  Vector3 world;
  if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
  const Vector3 p = rect.GetTransform()->InverseTransformPoint(world);
  local = Vector2(p.x, p.y);
  return true;
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* cam) {
  Vector2 local;
  if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
  // Both values are relative to the pivot, so rotation and scale are already accounted for.
  return rect.GetRect().Contains(local);
}

// Overlay world units are already pixels, so the camera is ignored here rather than refused.
Vector2 WorldToScreenPoint(const Camera*, Vector3 worldPoint) { return {worldPoint.x, worldPoint.y}; }

}  // namespace bh::RectTransformUtility
