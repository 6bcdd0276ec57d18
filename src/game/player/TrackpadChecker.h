#pragma once
// The shooting area: a UI panel that tells the player, the gun and the crosshair whether a finger
// is pressing on it.
#include "platform/core/Component.h"
#include "platform/ui/EventHandlers.h"

namespace bh {

class TrackpadChecker : public Component, public IPointerDownHandler, public IPointerUpHandler {
  BH_COMPONENT(TrackpadChecker, Component)
  BH_REGISTERED_ROLE(TrackpadChecker)

 public:
  bool isPointerDown = false;

  /// The last trackpad created in the loaded scenes.
  static TrackpadChecker* Instance();

  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnPointerDown(PointerEventData& eventData) override;
  void OnPointerUp(PointerEventData& eventData) override;
  /// Whether the trackpad is pressed (the position is not looked at).
  bool IsPointerOverOnlyPanel(Vector2 screenPosition) const { return isPointerDown; }

  static void DescribeFields(FieldBuilder<TrackpadChecker>& f) { f("isPointerDown", &TrackpadChecker::isPointerDown); }
};

}  // namespace bh
