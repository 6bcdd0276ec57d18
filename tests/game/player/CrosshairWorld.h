#pragma once
// A small gameplay HUD for the crosshair tests: a main camera at the origin looking down +Z, a
// screen-space canvas scaled by 2 (a 1280x720 screen laid out for 640x360, so canvas units and
// pixels differ), a trackpad over the right half of the canvas, a drag-limit panel and the
// crosshair image, and aim points placed in front of the camera by where they show on the canvas.
#include <string>

#include "game/player/CrosshairDragController.h"
#include "game/player/TrackpadChecker.h"
#include "platform/EngineServices.h"
#include "platform/camera/Camera.h"
#include "platform/ui/UiWorld.h"

namespace bh::test {

class CrosshairWorld {
 public:
  /// Canvas units to screen pixels.
  static constexpr float kScale = 2.0f;
  /// Seconds of one frame of the fixed clock.
  static constexpr float kFrame = 1.0f / 60.0f;

  UiWorld ui{1280, 720};
  Game& game = ui.game;
  Camera* cam = nullptr;
  Canvas* canvas = nullptr;
  TrackpadChecker* trackpad = nullptr;
  RectTransform* dragLimit = nullptr;
  Image* crosshair = nullptr;
  CrosshairDragController* aim = nullptr;

  CrosshairWorld() {
    InstallEngineServices(game);
    GameObject* camera = game.CreateGameObject("Main Camera");
    camera->SetTag("MainCamera");
    cam = camera->AddComponent<Camera>();
    canvas = ui.MakeScaledCanvas("HUD", {640, 360}, 0.0f);
    // The trackpad covers canvas x 0..320 (the right half), every y.
    trackpad = ui.MakeImage("Trackpad", canvas, {160, 0}, {320, 360})->GetGameObject()->AddComponent<TrackpadChecker>();
    // The drag limit spans x -200..200, y -100..100 around the canvas centre.
    dragLimit = ui.MakeRect("DragLimit", canvas, {.sizeDelta = {400, 200}});
    crosshair = ui.MakeImage("Crosshair", canvas, {0, 0}, {40, 40});
    crosshair->raycastTarget = false;  // presses go through it to the trackpad
    aim = game.CreateGameObject("CrosshairController")->AddComponent<CrosshairDragController>();
    aim->cam = cam;
    aim->crosshairImage = crosshair;
    aim->dragLimitPanel = dragLimit;
    game.Frame();  // Start
  }

  Vector2 ScreenOf(Vector2 canvasPos) const { return Vector2{640, 360} + canvasPos * kScale; }

  /// The world point 'depth' units in front of the camera that shows at 'canvasPos'.
  Vector3 WorldAt(Vector2 canvasPos, float depth = 10.0f) const {
    const Vector2 s = ScreenOf(canvasPos);
    return cam->ScreenToWorldPoint({s.x, s.y, depth});
  }

  /// An aim point showing at 'canvasPos'; handed to the crosshair unless told not to.
  Transform* AimPoint(const std::string& name, Vector2 canvasPos, bool handIn = true) {
    Transform* t = game.CreateGameObject(name)->GetTransform();
    t->SetPosition(WorldAt(canvasPos));
    if (handIn) aim->nearByEnemies.emplace_back(t);
    return t;
  }

  /// Puts an aim point behind the camera, mirrored through it (it would show at the same spot).
  void MoveBehindCamera(Transform* t) { t->SetPosition(t->GetPosition() * -1.0f); }

  Vector2 Crosshair() const { return crosshair->GetRectTransform()->GetAnchoredPosition(); }
  void SetCrosshair(Vector2 p) { crosshair->GetRectTransform()->SetAnchoredPosition(p); }
  bool CrosshairShown() const { return crosshair->GetGameObject()->ActiveSelf(); }

  // The primary finger, one frame per call, at canvas positions.
  void Press(Vector2 at) {
    ui.GetInput().InjectTouchBegin(0, ScreenOf(at));
    game.Frame();
  }
  void MoveFinger(Vector2 to) {
    ui.GetInput().InjectTouchMove(0, ScreenOf(to));
    game.Frame();
  }
  void Lift(Vector2 at) {
    ui.GetInput().InjectTouchEnd(0, ScreenOf(at));
    game.Frame();
  }
};

inline float SmoothStep01(float s) { return s * s * (3.0f - 2.0f * s); }

}  // namespace bh::test
