#pragma once
// The real camera: a perspective lens on its object's Transform that turns world points into
// screen points and back. The screen size comes from the game's Screen state; screen points are
// in pixels from the bottom-left corner, viewport points in [0, 1] over the camera's rect.
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/math/Math.h"

namespace bh {

class Game;

class Camera final : public Component {
  BH_COMPONENT(Camera, Component)

 public:
  /// Tag that marks the main camera.
  static constexpr std::string_view kMainCameraTag = "MainCamera";

  /// Vertical field of view in degrees [Limits: 0.00001..179, clamped where used].
  float fieldOfView = 60.0f;
  /// Distance of the near clipping plane along the forward axis [Limits: > 0].
  float nearClipPlane = 0.3f;
  /// Distance of the far clipping plane [Limits: > nearClipPlane].
  float farClipPlane = 1000.0f;
  /// Drawing order among cameras: higher draws later (on top).
  float depth = 0.0f;
  Color backgroundColor{0.192f, 0.302f, 0.475f, 0.0f};
  /// Part of the screen the camera draws to, normalised: (x, y, width, height) from the bottom-left.
  Vector4 rect{0.0f, 0.0f, 1.0f, 1.0f};
  /// Rendering switches re-applied by the quality settings.
  bool allowHDR = true;
  bool allowMSAA = true;

  static void DescribeFields(FieldBuilder<Camera>& f) {
    f("fieldOfView", &Camera::fieldOfView)("nearClipPlane", &Camera::nearClipPlane)(
        "farClipPlane", &Camera::farClipPlane)("depth", &Camera::depth)("backgroundColor", &Camera::backgroundColor)(
        "rect", &Camera::rect)("allowHDR", &Camera::allowHDR)("allowMSAA", &Camera::allowMSAA);
  }

  /// The first enabled camera tagged "MainCamera" (kept until it is disabled, untagged or gone);
  /// null when there is none.
  static Camera* Main(Game& game);
  /// Every enabled camera, in the order they were enabled.
  static std::vector<Camera*> AllCameras(Game& game);

  void OnEnable() override;
  void OnDisable() override;

  // ---- the lens ----
  /// Pixel rectangle drawn to: (x, y, width, height) from the bottom-left of the screen.
  Vector4 PixelRect() const;
  int PixelWidth() const;
  int PixelHeight() const;
  /// Width over height of the pixel rectangle.
  float Aspect() const;
  /// The field of view as used: clamped to its limits.
  float EffectiveFieldOfView() const;
  /// Camera-to-clip matrix (OpenGL clip space).
  Matrix4x4 ProjectionMatrix() const;
  /// World-to-camera matrix (camera looking down -Z, as the projection expects).
  Matrix4x4 ViewMatrix() const;

  // ---- conversions ----
  /// Screen point of a world point: x, y in pixels; z the distance in front of the camera along its
  /// forward axis in world units (negative behind it).
  Vector3 WorldToScreenPoint(Vector3 world) const;
  /// Viewport point of a world point: x, y in [0, 1] over the rect when visible; z as above.
  Vector3 WorldToViewportPoint(Vector3 world) const;
  /// The world point at screen (x, y) pixels and z units in front of the camera.
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  /// The world point at viewport (x, y) and z units in front of the camera.
  Vector3 ViewportToWorldPoint(Vector3 viewport) const;
  /// Ray from the near plane through screen point (x, y) in pixels; z is ignored.
  Ray ScreenPointToRay(Vector3 screen) const;
  /// Ray from the near plane through viewport point (x, y); z is ignored.
  Ray ViewportPointToRay(Vector3 viewport) const;
  Vector3 ScreenToViewportPoint(Vector3 screen) const;
  Vector3 ViewportToScreenPoint(Vector3 viewport) const;

 private:
  // What the conversions need of the screen and lens, read once per call.
  struct Lens {
    Vector4 pixels;
    float aspect = 1.0f;
    float tanHalfFov = 1.0f;
  };
  Lens CurrentLens() const;
  Vector3 ToViewport(const Lens& lens, Vector3 world) const;
  Vector3 FromViewport(const Lens& lens, Vector3 viewport) const;
  Ray RayThrough(const Lens& lens, Vector3 viewport) const;
  static Vector3 PixelsToViewport(const Lens& lens, Vector3 screen);
};

}  // namespace bh
