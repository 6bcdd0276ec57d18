#pragma once
// The on-screen crosshair with aim assist: it locks onto the wave's aim point nearest to it on
// screen, follows it, slides to the next one when it dies or leaves the view, and can be dragged
// with a finger on the trackpad, after which it slides to the aim point nearest to where it was let go.
#include "game/player/TrackpadChecker.h"
#include "game/player/roles/LevelCrosshair.h"
#include "platform/camera/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

namespace bh {

class CrosshairDragController : public LevelCrosshair {
  BH_COMPONENT(CrosshairDragController, LevelCrosshair)

 public:
  Handle<Camera> cam;
  Handle<Image> crosshairImage;
  Handle<RectTransform> dragLimitPanel;
  float maxPickScreenDistance = 0.0f;
  float CrossHairDuration = 0.3f;
  float hysteresisPixels = 18.0f;
  Handle<Transform> currentTarget;
  int currentIndex = 0;
  bool lockedOn = false;
  bool isDragging = false;
  bool isDeactive = false;
  Vector2 dragOffset;
  Handle<RectTransform> crosshairRect;
  Handle<RectTransform> canvasRect;
  Vector2 dragStartPos;
  float dragThreshold = 60.0f;
  RoutineHandle moveRoutine;
  Handle<TrackpadChecker> trackpadChecker;

  /// The one crosshair of the loaded scenes, found on first access and kept.
  static CrosshairDragController* Instance();

  void Start() override;
  void Update() override;

  /// The aim-assist pick: the aim point nearest to the crosshair on the canvas, where 'prefer'
  /// (when it is eligible) wins over a nearer one within the hysteresis margin.
  Transform* GetBestTargetByCrosshair(Transform* prefer);
  /// A dying enemy hands in its aim point.
  void SwitchTarget(Transform* deadShootTarget) override;
  /// Stops a running slide and starts a new one after 'delay' game seconds.
  void MoveCrosshairToTarget(float delay);
  void StickToTarget() override;
  /// Projects a world point into the crosshair canvas; false when behind the camera or off the canvas plane.
  bool ProjectToCanvas(Vector3 worldPos, Vector2& canvasPos) const;
  /// Where the crosshair is on the screen, in pixels from the bottom-left.
  Vector2 ScreenPosition() const;

  static void DescribeFields(FieldBuilder<CrosshairDragController>& f);
  static void RegisterMethods(MethodTableBuilder<CrosshairDragController>& m);

 private:
  /// The slide behind MoveCrosshairToTarget: waits 'delay' game seconds, then eases the crosshair
  /// to the target's projection taken when the slide begins.
  Routine MoveCrosshairSmoothly(float delay);
  /// The crosshair's rectangle (crosshairRect, or the image's own before Start took it).
  RectTransform* CrosshairRect() const;
  GameObject* CrosshairObject() const;
  /// The crosshair's anchored position, in canvas units; zero without a crosshair.
  Vector2 CrosshairPosition() const;
  void SetCrosshairPosition(Vector2 position);
  void ShowCrosshair(bool shown);
  /// The primary pointer's position in canvas units.
  Vector2 PointerOnCanvas() const;
  /// The target is alive, active in the scene and projects onto the canvas.
  bool Projects(const Transform* target, Vector2& canvasPos) const;
  bool InList(const Transform* target) const;
  /// Keeps the dragged crosshair inside dragLimitPanel's rectangle.
  Vector2 ClampToDragLimit(Vector2 position) const;
  void Drag(Vector2 pointer);
  void Release();
};

}  // namespace bh
