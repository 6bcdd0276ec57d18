#pragma once
// A control that runs its onClick event when tapped: pressed and released on the same button
// (or a child of it) while the button is active and interactable. Scene files bind clicks as
// calls by name (onClick.calls: a target object and a method); code adds listeners.
// To lift a button above other canvases (a tutorial overlay), give its object a nested Canvas
// with overrideSorting and a sortingOrder.
#include "platform/core/GameEvent.h"
#include "platform/ui/Selectable.h"

namespace bh {

class Button final : public Selectable, public IPointerClickHandler {
  BH_COMPONENT(Button, Selectable)
  BH_REGISTERED_ROLE(Button)

 public:
  Button() = default;
  /// A copy (a spawned row) keeps the calls bound in content but not the listeners code added to
  /// the original, which belong to the original's owners.
  Button(const Button& o) : IEventSystemHandler(o), Selectable(o), IPointerClickHandler(o), onClick(o.onClick) {
    onClick.RemoveAllListeners();
  }

  GameEvent onClick;

  /// Runs the click as a tap would: nothing when the button is inactive or not interactable.
  void Press();

  void OnPointerClick(PointerEventData& eventData) override;

  static void DescribeFields(FieldBuilder<Button>& f) { f("onClick", &Button::onClick); }
};

}  // namespace bh
