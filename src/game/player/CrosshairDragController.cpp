#include "game/player/CrosshairDragController.h"
// SKELETON (replaced by the crosshair work)
#include "platform/core/Singleton.h"
#include "platform/ui/RectTransformUtility.h"
namespace bh {
CrosshairDragController* CrosshairDragController::Instance() { return Singleton::FindAndKeep<CrosshairDragController>(Game::Current()); }
void CrosshairDragController::Start() {}
void CrosshairDragController::Update() {}
Transform* CrosshairDragController::GetBestTargetByCrosshair(Transform*) { return nullptr; }
void CrosshairDragController::SwitchTarget(Transform*) {}
void CrosshairDragController::MoveCrosshairToTarget(float) {}
void CrosshairDragController::StickToTarget() {}
bool CrosshairDragController::ProjectToCanvas(Vector3, Vector2&) const { return false; }
Vector2 CrosshairDragController::ScreenPosition() const {
  RectTransform* r = crosshairRect ? crosshairRect.Get() : (crosshairImage ? crosshairImage->GetRectTransform() : nullptr);
  return r ? RectTransformUtility::WorldToScreenPoint(nullptr, r->GetTransform()->GetPosition()) : Vector2{};
}
void CrosshairDragController::DescribeFields(FieldBuilder<CrosshairDragController>&) {}
void CrosshairDragController::RegisterMethods(MethodTableBuilder<CrosshairDragController>&) {}
}  // namespace bh
