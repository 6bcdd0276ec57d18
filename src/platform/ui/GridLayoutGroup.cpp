/*
 * Arranges children in a grid of equal cells. CalculateLayoutInput reports the width and height
 * the grid asks for, and SetLayout then places each child from the rectangle's actual size. Both
 * derive columns and rows from the constraint: a fixed count on one axis sets the other from the
 * number of children, otherwise the available space decides.
 */
#include "platform/ui/GridLayoutGroup.h"

#include <algorithm>
#include <climits>

#include "platform/math/Mathf.h"
#include "platform/ui/RectTransform.h"

namespace bh {

void GridLayoutGroup::CalculateLayoutInput() {
  const int n = static_cast<int>(RectChildren().size());
  const int count = std::max(1, constraintCount);
  int minColumns = 1, preferredColumns = 1;
  if (constraint == Constraint::FixedColumnCount) {
    minColumns = preferredColumns = count;
  } else if (constraint == Constraint::FixedRowCount) {
    // Rounds up to whole columns: 7 children in 3 rows give 2.333 and so 3 columns. Subtracting
    // 0.001 keeps an exact quotient with a slight float excess from gaining a column.
    minColumns = preferredColumns = Mathf::CeilToInt(static_cast<float>(n) / static_cast<float>(count) - 0.001f);
  } else {
    minColumns = 1;
    // Without a constraint the preferred shape is close to square: 10 children ask for 4 columns.
    preferredColumns = Mathf::CeilToInt(Mathf::Sqrt(static_cast<float>(n)));
  }
  // Each column brings one spacing and the last is taken off again: 3 cells of 100 with spacing 10
  // and padding 20 ask for 20 + 330 - 10 = 340.
  SetTotals(0, padding.Horizontal() + (cellSize.x + spacing.x) * static_cast<float>(minColumns) - spacing.x,
            padding.Horizontal() + (cellSize.x + spacing.x) * static_cast<float>(preferredColumns) - spacing.x, -1.0f);

  int minRows = 1;
  if (constraint == Constraint::FixedColumnCount) {
    minRows = Mathf::CeilToInt(static_cast<float>(n) / static_cast<float>(count) - 0.001f);
  } else if (constraint == Constraint::FixedRowCount) {
    minRows = count;
  } else {
    // The row count depends on the current width. Spacing is added once because the last cell
    // needs none: 340 wide with the figures above gives 330.001 / 110, so 3 across.
    const float width = OwnRect()->GetRect().width;
    const int across =
        std::max(1, Mathf::FloorToInt((width - padding.Horizontal() + spacing.x + 0.001f) / (cellSize.x + spacing.x)));
    minRows = Mathf::CeilToInt(static_cast<float>(n) / static_cast<float>(across));
  }
  const float rows = padding.Vertical() + (cellSize.y + spacing.y) * static_cast<float>(minRows) - spacing.y;
  SetTotals(1, rows, rows, -1.0f);
}

void GridLayoutGroup::SetLayout() {
  const std::vector<RectTransform*> children = RectChildren();
  const int n = static_cast<int>(children.size());
  if (n == 0) return;
  const Rect r = OwnRect()->GetRect();
  const int count = std::max(1, constraintCount);
  int cellsX = 1, cellsY = 1;
  if (constraint == Constraint::FixedColumnCount) {
    cellsX = count;
    if (n > cellsX) cellsY = n / cellsX + (n % cellsX > 0 ? 1 : 0);
  } else if (constraint == Constraint::FixedRowCount) {
    cellsY = count;
    if (n > cellsY) cellsX = n / cellsY + (n % cellsY > 0 ? 1 : 0);
  } else {
    // A cell step of zero or less would fit endless columns, so INT_MAX stands in for the
    // division; the count is clamped to the children below.
    cellsX = cellSize.x + spacing.x <= 0.0f
                 ? INT_MAX
                 : std::max(1, Mathf::FloorToInt((r.width - padding.Horizontal() + spacing.x + 0.001f) /
                                                 (cellSize.x + spacing.x)));
    cellsY = cellSize.y + spacing.y <= 0.0f
                 ? INT_MAX
                 : std::max(1, Mathf::FloorToInt((r.height - padding.Vertical() + spacing.y + 0.001f) /
                                                 (cellSize.y + spacing.y)));
  }
  // An odd startCorner value mirrors columns, and a value of 2 or 3 mirrors rows.
  const int cornerX = static_cast<int>(startCorner) % 2;
  const int cornerY = static_cast<int>(startCorner) / 2;
  int perMainAxis, actualX, actualY;
  if (startAxis == Axis::Horizontal) {
    perMainAxis = cellsX;
    // The early return for no children keeps each upper bound at 1 or more, as std::clamp needs.
    actualX = std::clamp(cellsX, 1, n);
    actualY = std::clamp(cellsY, 1, Mathf::CeilToInt(static_cast<float>(n) / static_cast<float>(perMainAxis)));
  } else {
    perMainAxis = cellsY;
    actualY = std::clamp(cellsY, 1, n);
    actualX = std::clamp(cellsX, 1, Mathf::CeilToInt(static_cast<float>(n) / static_cast<float>(perMainAxis)));
  }
  const Vector2 required(static_cast<float>(actualX) * cellSize.x + static_cast<float>(actualX - 1) * spacing.x,
                         static_cast<float>(actualY) * cellSize.y + static_cast<float>(actualY - 1) * spacing.y);
  const Vector2 start(StartOffset(0, required.x), StartOffset(1, required.y));
  for (int i = 0; i < n; ++i) {
    int x, y;
    // With 3 cells per line, child 5 lands at column 2, row 1 when filling horizontally, and at
    // column 1, row 2 when filling vertically.
    if (startAxis == Axis::Horizontal) {
      x = i % perMainAxis;
      y = i / perMainAxis;
    } else {
      x = i / perMainAxis;
      y = i % perMainAxis;
    }
    if (cornerX == 1) x = actualX - 1 - x;
    if (cornerY == 1) y = actualY - 1 - y;
    SetChildAlongAxis(*children[static_cast<size_t>(i)], 0, start.x + (cellSize.x + spacing.x) * static_cast<float>(x),
                      cellSize.x);
    SetChildAlongAxis(*children[static_cast<size_t>(i)], 1, start.y + (cellSize.y + spacing.y) * static_cast<float>(y),
                      cellSize.y);
  }
}

}  // namespace bh
