/*
 * Checks the polygon that an image is cut to when it is partly filled. Shapes are compared by area
 * and centre of area, worked out by the two helpers, so the tests do not depend on which vertex
 * comes first. The last test covers the limits of the fill amount and the effect of the image
 * type.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiWorld.h"

namespace bh::test {
namespace {

// Shoelace sum over the edges. The modulo joins the last point to the first, and an empty polygon
// gives 0.
float Area(const std::vector<Vector2>& poly) {
  float a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vector2 p = poly[i], q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a * 0.5f;  // positive: counter-clockwise
}

// Here a ends up as twice the signed area, hence the division by 3a. The winding does not matter
// because the signs cancel, but the polygon must have a nonzero area.
Vector2 Centroid(const std::vector<Vector2>& poly) {
  // Centre of area of a simple polygon.
  float a = 0, cx = 0, cy = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vector2 p = poly[i], q = poly[(i + 1) % poly.size()];
    const float cross = p.x * q.y - q.x * p.y;
    a += cross;
    cx += (p.x + q.x) * cross;
    cy += (p.y + q.y) * cross;
  }
  return {cx / (3 * a), cy / (3 * a)};
}

// Area and centroid are in a unit square with y upwards. Area alone would not tell which side was
// filled. The meaning of origin depends on the method: 0 is the left for Horizontal, the bottom
// for Radial360 and the bottom-left corner for Radial90.
struct FillCase {
  std::string what;
  Image::FillMethod method;
  int origin;
  bool clockwise;
  float amount;
  float area;
  Vector2 centroid;
};

TEST(ImageTest, FillShapeCoversTheFilledPartOfTheRectangle) {
  using F = Image::FillMethod;
  // The eighth of a pie is the triangle (0.5, 0.5), (0.5, 0), (0, 0), with area 0.125 and centroid
  // (1/3, 1/6).
  const std::vector<FillCase> cases = {
      {"horizontal from the left", F::Horizontal, 0, true, 0.3f, 0.3f, {0.15f, 0.5f}},
      {"horizontal from the right", F::Horizontal, 1, true, 0.3f, 0.3f, {0.85f, 0.5f}},
      {"vertical from the bottom", F::Vertical, 0, true, 0.6f, 0.6f, {0.5f, 0.3f}},
      {"vertical from the top", F::Vertical, 1, true, 0.5f, 0.5f, {0.5f, 0.75f}},
      {"pie from the bottom, clockwise, a quarter: the lower-left",
       F::Radial360,
       0,
       true,
       0.25f,
       0.25f,
       {0.25f, 0.25f}},
      {"pie from the bottom, counter-clockwise: the lower-right", F::Radial360, 0, false, 0.25f, 0.25f, {0.75f, 0.25f}},
      {"pie from the top, half, clockwise: the right half", F::Radial360, 2, true, 0.5f, 0.5f, {0.75f, 0.5f}},
      {"pie of an eighth from the bottom", F::Radial360, 0, true, 0.125f, 0.125f, {1.0f / 3, 1.0f / 6}},
      {"three quarters of a pie from the left: all but the lower-left",
       F::Radial360,
       3,
       true,
       0.75f,
       0.75f,
       {0.5f + 1.0f / 12, 0.5f + 1.0f / 12}},
      {"half a corner pie from the bottom-left: the upper-left triangle",
       F::Radial90,
       0,
       true,
       0.5f,
       0.5f,
       {1.0f / 3, 2.0f / 3}},
      {"half a corner pie from the top-right, counter-clockwise",
       F::Radial90,
       2,
       false,
       0.5f,
       0.5f,
       {1.0f / 3, 2.0f / 3}},
      {"half of an edge pie from the bottom: the left half", F::Radial180, 0, true, 0.5f, 0.5f, {0.25f, 0.5f}},
      {"half of an edge pie from the left, counter-clockwise: the bottom half",
       F::Radial180,
       1,
       false,
       0.5f,
       0.5f,
       {0.5f, 0.25f}},
      {"full", F::Radial360, 1, true, 1.0f, 1.0f, {0.5f, 0.5f}},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Vector2> poly = Image::FillShape(c.method, c.origin, c.clockwise, c.amount);
    // Stops the test here, before a degenerate shape reaches the division in Centroid.
    ASSERT_GE(poly.size(), 3u);
    // The expected areas are positive, so this also requires counter-clockwise winding.
    EXPECT_NEAR(Area(poly), c.area, 1e-4f);
    const Vector2 centroid = Centroid(poly);
    EXPECT_NEAR(centroid.x, c.centroid.x, 1e-3f);
    EXPECT_NEAR(centroid.y, c.centroid.y, 1e-3f);
    for (Vector2 p : poly) {
      EXPECT_GE(p.x, 0.0f);
      EXPECT_LE(p.x, 1.0f);
      EXPECT_GE(p.y, 0.0f);
      EXPECT_LE(p.y, 1.0f);
    }
  }
  EXPECT_TRUE(Image::FillShape(F::Radial360, 0, true, 0).empty());
}

TEST(ImageTest, FillAmountIsKeptWithinZeroAndOneAndOnlyFilledImagesAreCut) {
  UiWorld ui;
  Image* image = ui.MakeImage("bar", ui.MakeCanvas("C"), {0, 0}, {10, 10});
  image->SetFillAmount(1.7f);
  EXPECT_FLOAT_EQ(image->GetFillAmount(), 1.0f);
  image->SetFillAmount(-0.2f);
  EXPECT_FLOAT_EQ(image->GetFillAmount(), 0.0f);
  EXPECT_NEAR(Area(image->FillShape()), 1.0f, 1e-6f) << "a simple image shows whole whatever its fill";
  image->type = Image::Type::Filled;
  // The amount of 0 stored while the image was simple takes effect once the type changes.
  EXPECT_TRUE(image->FillShape().empty());
}

}  // namespace
}  // namespace bh::test
