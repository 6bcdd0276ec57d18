#pragma once
// A row or a column of children with spacing between them. Along the row each child gets its
// preferred size (between its minimum and preferred when space is short), and any space left is
// shared by flexible sizes; across the row each child takes the group's inner size (when the
// group controls it) or keeps its own and is aligned.
#include "platform/ui/LayoutGroup.h"

namespace bh {

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
 public:
  using Super = LayoutGroup;

  float spacing = 0.0f;
  /// Children share left-over space even without flexible sizes of their own.
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;
  /// The group sets the children's sizes (else it only places them).
  bool childControlWidth = true;
  bool childControlHeight = true;

  void CalculateLayoutInput() override;
  void SetLayout() override;

  static void DescribeFields(FieldBuilder<HorizontalOrVerticalLayoutGroup>& f) {
    f("spacing", &HorizontalOrVerticalLayoutGroup::spacing)("childForceExpandWidth",
                                                            &HorizontalOrVerticalLayoutGroup::childForceExpandWidth)(
        "childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight)(
        "childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth)(
        "childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight);
  }

 protected:
  explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

 private:
  void CalcAlongAxis(int axis);
  void SetChildrenAlongAxis(int axis);
  void ChildSizes(const RectTransform& child, int axis, float& min, float& preferred, float& flexible) const;

  bool vertical_;
};

}  // namespace bh
