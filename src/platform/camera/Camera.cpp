/*
 * Converts points between world, viewport and pixel space for a perspective camera. The lens-based
 * conversions take one Lens snapshot and pass it down, so a single call works with one rectangle
 * and one field of view. ToViewport and FromViewport are inverses that meet in camera space and
 * carry depth in z, while the screen variants add the pixel rectangle's offset and scale. Enabling
 * and disabling register the camera with the CameraSystem, which the static lookups query.
 */
#include "platform/camera/Camera.h"

#include <cmath>

#include "platform/camera/CameraSystem.h"
#include "platform/core/Game.h"
#include "platform/display/Screen.h"

namespace bh {

Camera* Camera::Main(Game& game) {
  CameraSystem* system = game.FindSystem<CameraSystem>();
  return system ? system->MainCamera() : nullptr;
}

std::vector<Camera*> Camera::AllCameras(Game& game) {
  CameraSystem* system = game.FindSystem<CameraSystem>();
  return system ? system->Cameras() : std::vector<Camera*>{};
}

void Camera::OnEnable() { CameraSystem::Of(GetGame()).AddCamera(*this); }

void Camera::OnDisable() {
  // Tolerates a game whose camera system is absent, in which case there is no list to leave.
  if (CameraSystem* system = GetGame().FindSystem<CameraSystem>()) system->RemoveCamera(*this);
}

Vector4 Camera::PixelRect() const {
  const Screen& screen = GetGame().State<Screen>();
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  // The normalised rect is clipped to the screen, as a viewport cannot draw outside it.
  const float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
  // The far edges are clamped, not the size: on a 1920-pixel-wide screen, x 0.75 with width 0.5
  // runs from 0.75 to 1, giving 480 pixels starting at 1440.
  const float x1 = Mathf::Clamp01(rect.x + rect.z), y1 = Mathf::Clamp01(rect.y + rect.w);
  return {x0 * w, y0 * h, std::fmax(0.0f, x1 - x0) * w, std::fmax(0.0f, y1 - y0) * h};
}

int Camera::PixelWidth() const { return Mathf::RoundToInt(PixelRect().z); }
int Camera::PixelHeight() const { return Mathf::RoundToInt(PixelRect().w); }

float Camera::Aspect() const { return CurrentLens().aspect; }

// Keeps the half-angle tangent above zero and finite, as the conversions divide by it and it grows
// without bound towards 180 degrees.
float Camera::EffectiveFieldOfView() const { return Mathf::Clamp(fieldOfView, 0.00001f, 179.0f); }

Matrix4x4 Camera::ProjectionMatrix() const {
  // Forces 0 < near < far, so the projection never divides by an empty depth range.
  const float nearPlane = std::fmax(nearClipPlane, 1e-5f);
  const float farPlane = std::fmax(farClipPlane, nearPlane + 1e-3f);
  return Matrix4x4::Perspective(EffectiveFieldOfView(), Aspect(), nearPlane, farPlane);
}

Matrix4x4 Camera::ViewMatrix() const {
  const Transform* t = GetTransform();
  return Matrix4x4::View(t->GetPosition(), t->GetRotation());
}

Camera::Lens Camera::CurrentLens() const {
  Lens lens;
  lens.pixels = PixelRect();
  // An empty rectangle gets aspect 1, avoiding a division by zero here and in ToViewport.
  lens.aspect = lens.pixels.z > 0.0f && lens.pixels.w > 0.0f ? lens.pixels.z / lens.pixels.w : 1.0f;
  // Half the view's height at distance 1: about 0.577 for 60 degrees.
  lens.tanHalfFov = std::tan(EffectiveFieldOfView() * Mathf::Deg2Rad * 0.5f);
  return lens;
}

Vector3 Camera::ToViewport(const Lens& lens, Vector3 world) const {
  // The same projection as ProjectionMatrix() * ViewMatrix(), without building the matrices:
  // the point in camera space, divided by its distance along the forward axis. A point in the
  // camera plane has no such distance, so it is nudged off it (it lands far off screen).
  const Transform* t = GetTransform();
  const Vector3 local = Quaternion::Inverse(t->GetRotation()) * (world - t->GetPosition());
  float w = local.z;
  if (std::fabs(w) < 1e-7f) w = w < 0.0f ? -1e-7f : 1e-7f;
  // Dividing by the view's half extent maps the edges to -1 and 1, which the return shifts to 0
  // and 1. Behind the camera w is negative, so x and y come out mirrored; callers must check the
  // sign of z, which is the depth before the nudge.
  const float x = local.x / (w * lens.tanHalfFov * lens.aspect);
  const float y = local.y / (w * lens.tanHalfFov);
  return {(x + 1.0f) * 0.5f, (y + 1.0f) * 0.5f, local.z};
}

Vector3 Camera::FromViewport(const Lens& lens, Vector3 viewport) const {
  const float z = viewport.z;
  // Undoes ToViewport by scaling with depth. At z = 0 every viewport point collapses onto the
  // camera's position.
  const Vector3 local{(viewport.x * 2.0f - 1.0f) * lens.tanHalfFov * lens.aspect * z,
                      (viewport.y * 2.0f - 1.0f) * lens.tanHalfFov * z, z};
  const Transform* t = GetTransform();
  return t->GetPosition() + t->GetRotation() * local;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const { return ToViewport(CurrentLens(), world); }

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const Lens lens = CurrentLens();
  const Vector3 v = ToViewport(lens, world);
  return {lens.pixels.x + v.x * lens.pixels.z, lens.pixels.y + v.y * lens.pixels.w, v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const { return FromViewport(CurrentLens(), viewport); }

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  const Lens lens = CurrentLens();
  return FromViewport(lens, PixelsToViewport(lens, screen));
}

Ray Camera::ViewportPointToRay(Vector3 viewport) const { return RayThrough(CurrentLens(), viewport); }

Ray Camera::RayThrough(const Lens& lens, Vector3 viewport) const {
  const Vector3 origin = FromViewport(lens, {viewport.x, viewport.y, nearClipPlane});
  Vector3 direction = origin - GetTransform()->GetPosition();
  // With a near plane at or almost at zero, the origin coincides with the camera and gives no
  // direction, so the forward axis is used.
  if (direction.SqrMagnitude() < 1e-12f) direction = GetTransform()->Forward();
  return Ray(origin, direction);
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
  const Lens lens = CurrentLens();
  return RayThrough(lens, PixelsToViewport(lens, screen));
}

Vector3 Camera::PixelsToViewport(const Lens& lens, Vector3 screen) {
  const Vector4& r = lens.pixels;
  // An empty rectangle divides by 1 to keep the result finite.
  const float w = r.z > 0.0f ? r.z : 1.0f, h = r.w > 0.0f ? r.w : 1.0f;
  return {(screen.x - r.x) / w, (screen.y - r.y) / h, screen.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const { return PixelsToViewport(CurrentLens(), screen); }

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
  // Nothing is divided here, so the raw rectangle is enough; an empty one maps every point to its
  // corner.
  const Vector4 r = PixelRect();
  return {r.x + viewport.x * r.z, r.y + viewport.y * r.w, viewport.z};
}

}  // namespace bh
