#pragma once
// An on/off control: a tap flips isOn and raises onValueChanged with the new state; the check
// mark graphic shows while it is on.
#include "platform/ui/Selectable.h"
#include "platform/ui/ValueEvent.h"

namespace bh {

class Toggle final : public Selectable, public IPointerClickHandler {
  BH_COMPONENT(Toggle, Selectable)

 public:
  /// The check mark: fully visible while on, hidden while off.
  Handle<Graphic> graphic;
  ValueEvent<bool> onValueChanged;

  bool GetIsOn() const { return isOn_; }
  /// Changes the state; onValueChanged runs when it changed.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void OnEnable() override;
  void OnPointerClick(PointerEventData& eventData) override;

  static void DescribeFields(FieldBuilder<Toggle>& f) {
    f("isOn", &Toggle::isOn_)("graphic", &Toggle::graphic)("onValueChanged", &Toggle::onValueChanged);
  }

 private:
  void Set(bool on, bool notify);
  void ShowGraphic() const;

  bool isOn_ = true;
};

}  // namespace bh
