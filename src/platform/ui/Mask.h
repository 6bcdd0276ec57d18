#pragma once
// Clips the element's descendants to its rectangle (like RectMask2D); with showMaskGraphic false
// the element's own graphic is not drawn, though it still takes pointer events.
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace bh {

class Mask final : public Component {
  BH_COMPONENT(Mask, Component)

 public:
  bool showMaskGraphic = true;

  static void DescribeFields(FieldBuilder<Mask>& f) { f("showMaskGraphic", &Mask::showMaskGraphic); }
};

}  // namespace bh
