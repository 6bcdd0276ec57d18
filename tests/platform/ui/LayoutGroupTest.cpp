/*
 * Checks where layout groups put their children and how large they make them, by comparing screen
 * rectangles measured from the top left. A test builds a container pinned to the canvas corner,
 * adds a group and some children, then either runs a game frame or forces a rebuild of that
 * container before it reads any rectangle. Without one of those two steps the children would be
 * read before layout had run. Rows, columns, grids and a list that fits its own height are
 * covered, with the expected numbers following from padding, spacing and the children's sizes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiWorld.h"
#include "platform/ui/ContentSizeFitter.h"
#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/LayoutElement.h"
#include "platform/ui/LayoutRebuilder.h"
#include "platform/ui/VerticalLayoutGroup.h"

namespace bh::test {
namespace {

// Containers are pinned to the canvas's top-left corner, so screen x is the distance from the
// left edge and 720 - screen y the distance from the top.
class LayoutGroupTest : public ::testing::Test {
 protected:
  UiWorld ui;
  Canvas* canvas = ui.MakeCanvas("Canvas");

  // Both anchors and the pivot sit at (0, 1), the parent's top-left corner, so a later change of
  // size moves the right and bottom edges and leaves the top left in place.
  RectTransform* Container(Vector2 size) { return ui.MakeRect("List", canvas, {{0, 1}, {0, 1}, {0, 1}, {0, 0}, size}); }
  RectTransform* Child(RectTransform* parent, const std::string& name, Vector2 size) {
    return ui.MakeRect(name, parent, {.sizeDelta = size});
  }
  LayoutElement* Element(RectTransform* rt) { return rt->GetGameObject()->AddComponent<LayoutElement>(); }
  // Distance from the canvas's left and top edges, and size.
  static Rect FromTopLeft(const RectTransform* rt) {
    // Screen y grows upwards, so the top edge is yMax and the flip needs the canvas height of 720.
    // A rectangle from y 670 to y 710 ends up 10 from the top.
    const Rect s = rt->GetScreenRect();
    return {s.x, 720 - s.yMax(), s.width, s.height};
  }
};

TEST_F(LayoutGroupTest, AColumnStacksRowsInSiblingOrder) {
  RectTransform* list = Container({300, 500});
  auto* column = list->GetGameObject()->AddComponent<VerticalLayoutGroup>();
  // The first three values are the left, right and top padding and the last is the bottom. Rows
  // are therefore 300 - 10 - 10 = 280 wide, and the preferred height further down counts 10 just
  // once.
  column->padding = {10, 10, 10, 0};
  column->spacing = 5;
  // The rows keep their own heights of 40, 60 and 40. With expansion off too, the 340 units left
  // over in the 500-high list stay empty below the last row.
  column->childControlHeight = false;
  column->childForceExpandHeight = false;
  RectTransform* a = Child(list, "a", {50, 40});
  RectTransform* b = Child(list, "b", {50, 60});
  // The hidden and the ignoring child both stand between b and c, so any space or spacing given to
  // them would push c down from 10 + 40 + 5 + 60 + 5 = 120.
  RectTransform* hidden = Child(list, "hidden", {50, 40});
  hidden->GetGameObject()->SetActive(false);
  RectTransform* loose = Child(list, "loose", {20, 20});
  Element(loose)->ignoreLayout = true;
  RectTransform* c = Child(list, "c", {50, 40});
  ui.game.Frame();

  EXPECT_EQ(FromTopLeft(a), Rect(10, 10, 280, 40)) << "stretched across, below the top padding";
  EXPECT_EQ(FromTopLeft(b), Rect(10, 55, 280, 60));
  EXPECT_EQ(FromTopLeft(c), Rect(10, 120, 280, 40)) << "hidden and ignoring children take no space";
  EXPECT_EQ(loose->GetScreenRect().size(), Vector2(20, 20));
  // Axis 1 is the vertical one. The sum has two spacings for the three rows that count, which
  // makes 160.
  EXPECT_FLOAT_EQ(column->TotalPreferredSize(1), 10 + 40 + 5 + 60 + 5 + 40);

  c->GetTransform()->SetAsFirstSibling();
  ui.game.Frame();
  EXPECT_EQ(FromTopLeft(c), Rect(10, 10, 280, 40)) << "reordering siblings reorders the rows";
  EXPECT_EQ(FromTopLeft(a), Rect(10, 55, 280, 40));
}

// The elements serve as plain carriers of three width settings and are never attached to an
// object. Entry i of x and widths belongs to entry i of elements, so the three lists need equal
// lengths.
struct RowCase {
  std::string what;
  float width;
  std::vector<LayoutElement> elements;
  std::vector<float> x, widths;
};

TEST_F(LayoutGroupTest, ARowSharesItsWidthByMinimumPreferredAndFlexibleSizes) {
  auto element = [](float min, float preferred, float flexible) {
    LayoutElement e;
    e.minWidth = min;
    e.preferredWidth = preferred;
    e.flexibleWidth = flexible;
    return e;
  };
  // In the first case the fixed cell takes 100 and the remaining 300 splits 1 to 2 into 100 and
  // 200. In the second the minimums add up to 100 and the preferred widths to 300, so a width of
  // 200 lies halfway and gives 50 + 0.5 * 100 = 100 per cell. In the third the minimums alone need
  // 100, so the second cell starts at 50 and sticks out of the row.
  const std::vector<RowCase> cases = {
      {"room to spare goes to the flexible ones by weight",
       400,
       {element(-1, 100, -1), element(-1, -1, 1), element(-1, -1, 2)},
       {0, 100, 200},
       {100, 100, 200}},
      {"too little room shrinks between minimum and preferred",
       200,
       {element(50, 150, -1), element(50, 150, -1)},
       {0, 100},
       {100, 100}},
      {"never below the minimum", 50, {element(50, 150, -1), element(50, 150, -1)}, {0, 50}, {50, 50}},
  };
  for (const RowCase& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* row = Container({c.width, 50});
    auto* group = row->GetGameObject()->AddComponent<HorizontalLayoutGroup>();
    // Off, so that spare width goes by the flexible weights and the cell without one stays at its
    // preferred 100.
    group->childForceExpandWidth = false;
    std::vector<RectTransform*> children;
    for (const LayoutElement& e : c.elements) {
      children.push_back(Child(row, "cell", {10, 10}));
      LayoutElement* le = Element(children.back());
      // The settings are copied one by one because the component on the child is a new one, made
      // by AddComponent.
      le->minWidth = e.minWidth;
      le->preferredWidth = e.preferredWidth;
      le->flexibleWidth = e.flexibleWidth;
    }
    // Lays out the row at once, after the last child has its settings. This test runs no frames,
    // so the rectangles below depend on this call.
    LayoutRebuilder::ForceRebuildLayoutImmediate(*row);
    for (size_t i = 0; i < children.size(); ++i) {
      EXPECT_NEAR(FromTopLeft(children[i]).x, c.x[i], 1e-3f);
      EXPECT_NEAR(FromTopLeft(children[i]).width, c.widths[i], 1e-3f);
      EXPECT_NEAR(FromTopLeft(children[i]).height, 50, 1e-3f) << "across the row children fill the height";
    }
  }
}

TEST_F(LayoutGroupTest, ChildrenThatDoNotFillTheGroupFollowItsAlignment) {
  RectTransform* row = Container({300, 100});
  auto* group = row->GetGameObject()->AddComponent<HorizontalLayoutGroup>();
  group->childAlignment = TextAnchor::MiddleCenter;
  // With control and expansion off on both axes the children keep their sizes, which leaves free
  // space for the alignment to distribute.
  group->childControlWidth = group->childControlHeight = false;
  group->childForceExpandWidth = group->childForceExpandHeight = false;
  RectTransform* a = Child(row, "a", {50, 20});
  RectTransform* b = Child(row, "b", {50, 40});
  ui.game.Frame();
  // The two children are 100 wide together, so half of the spare 200 goes to the left of a.
  // Vertically they are centred one by one: (100 - 20) / 2 = 40 for a and (100 - 40) / 2 = 30 for
  // b.
  EXPECT_EQ(FromTopLeft(a), Rect(100, 40, 50, 20));
  EXPECT_EQ(FromTopLeft(b), Rect(150, 30, 50, 40));
}

struct GridCase {
  std::string what;
  GridLayoutGroup::Constraint constraint;
  GridLayoutGroup::Corner corner;
  GridLayoutGroup::Axis axis;
  std::vector<Vector2> cells;  // column, row of each child
};

TEST_F(LayoutGroupTest, AGridFillsCellsFromItsStartCorner) {
  using C = GridLayoutGroup::Constraint;
  using K = GridLayoutGroup::Corner;
  using A = GridLayoutGroup::Axis;
  // Three columns need 3 * 100 + 2 * 10 = 320 and fit into 340, while a fourth would need 430.
  // From the lower right, five children in two columns take three rows, so the first one lands in
  // column 1, row 2 and cell (0, 0) stays empty. The block of cells still begins at the
  // container's top left; the start corner changes the order inside it.
  const std::vector<GridCase> cases = {
      {"as many columns as fit, row by row",
       C::Flexible,
       K::UpperLeft,
       A::Horizontal,
       {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}}},
      {"two columns", C::FixedColumnCount, K::UpperLeft, A::Horizontal, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}},
      {"two columns from the lower right",
       C::FixedColumnCount,
       K::LowerRight,
       A::Horizontal,
       {{1, 2}, {0, 2}, {1, 1}, {0, 1}, {1, 0}}},
      {"two rows, column by column",
       C::FixedRowCount,
       K::UpperLeft,
       A::Vertical,
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}}},
  };
  for (const GridCase& c : cases) {
    SCOPED_TRACE(c.what);
    RectTransform* box = Container({340, 400});
    auto* grid = box->GetGameObject()->AddComponent<GridLayoutGroup>();
    grid->cellSize = {100, 50};
    grid->spacing = {10, 5};
    grid->constraint = c.constraint;
    // Set for the flexible case as well, which nevertheless gets three columns.
    grid->constraintCount = 2;
    grid->startCorner = c.corner;
    grid->startAxis = c.axis;
    std::vector<RectTransform*> children;
    for (size_t i = 0; i < c.cells.size(); ++i) children.push_back(Child(box, "cell", {1, 1}));
    LayoutRebuilder::ForceRebuildLayoutImmediate(*box);
    for (size_t i = 0; i < children.size(); ++i) {
      SCOPED_TRACE(i);
      // Cells repeat every 100 + 10 units across and every 50 + 5 down. The children were made
      // 1x1, so their size here comes from cellSize.
      EXPECT_EQ(FromTopLeft(children[i]), Rect(c.cells[i].x * 110, c.cells[i].y * 55, 100, 50));
    }
  }
}

TEST_F(LayoutGroupTest, AFittedListGrowsWithItsRows) {
  RectTransform* list = Container({300, 10});
  auto* column = list->GetGameObject()->AddComponent<VerticalLayoutGroup>();
  column->padding.top = 8;
  column->spacing = 2;
  column->childControlHeight = false;
  // Sets the height of the list from what its column prefers, replacing the initial 10. One row
  // gives 8 + 40 = 48, with no spacing because there is nothing to separate.
  list->GetGameObject()->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::FitMode::PreferredSize;
  RectTransform* template_ = Child(list, "Row", {300, 40});
  ui.game.Frame();
  EXPECT_FLOAT_EQ(list->GetRect().height, 48);

  // The row that serves as the template stays in the list, so four copies make five rows with four
  // gaps: 8 + 200 + 8 = 216.
  for (int i = 0; i < 4; ++i) ui.game.Instantiate(*template_->GetGameObject(), list->GetTransform());
  ui.game.Frame();
  EXPECT_FLOAT_EQ(list->GetRect().height, 8 + 5 * 40 + 4 * 2);
  EXPECT_EQ(FromTopLeft(list), Rect(0, 0, 300, 8 + 5 * 40 + 4 * 2)) << "pinned at the top, it grows downwards";
}

}  // namespace
}  // namespace bh::test
