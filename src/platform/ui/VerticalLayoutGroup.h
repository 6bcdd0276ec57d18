#pragma once
// Arranges the children top to bottom.
#include "platform/ui/HorizontalOrVerticalLayoutGroup.h"

namespace bh {

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
  BH_COMPONENT(VerticalLayoutGroup, HorizontalOrVerticalLayoutGroup)

 public:
  VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

}  // namespace bh
