#pragma once
// Arranges the children in cells of one size, row by row (or column by column) from a corner.
#include <cstdint>

#include "platform/math/Vector.h"
#include "platform/ui/LayoutGroup.h"

namespace bh {

class GridLayoutGroup final : public LayoutGroup {
  BH_COMPONENT(GridLayoutGroup, LayoutGroup)

 public:
  enum class Corner : uint8_t { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
  enum class Axis : uint8_t { Horizontal = 0, Vertical = 1 };
  enum class Constraint : uint8_t { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

  Vector2 cellSize{100, 100};
  Vector2 spacing;
  Corner startCorner = Corner::UpperLeft;
  /// Fill rows first (Horizontal) or columns first (Vertical).
  Axis startAxis = Axis::Horizontal;
  /// Flexible fits as many cells across as the width allows.
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;

  void CalculateLayoutInput() override;
  void SetLayout() override;

  static void DescribeFields(FieldBuilder<GridLayoutGroup>& f) {
    f("cellSize", &GridLayoutGroup::cellSize)("spacing", &GridLayoutGroup::spacing)(
        "startCorner", &GridLayoutGroup::startCorner)("startAxis", &GridLayoutGroup::startAxis)(
        "constraint", &GridLayoutGroup::constraint)("constraintCount", &GridLayoutGroup::constraintCount);
  }
};

}  // namespace bh

BH_ENUM_NAMES(bh::GridLayoutGroup::Corner, {"UpperLeft", 0}, {"UpperRight", 1}, {"LowerLeft", 2}, {"LowerRight", 3});
BH_ENUM_NAMES(bh::GridLayoutGroup::Axis, {"Horizontal", 0}, {"Vertical", 1});
BH_ENUM_NAMES(bh::GridLayoutGroup::Constraint, {"Flexible", 0}, {"FixedColumnCount", 1}, {"FixedRowCount", 2});
