#pragma once
// Arranges the children left to right.
#include "platform/ui/HorizontalOrVerticalLayoutGroup.h"

namespace bh {

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
  BH_COMPONENT(HorizontalLayoutGroup, HorizontalOrVerticalLayoutGroup)

 public:
  HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

}  // namespace bh
