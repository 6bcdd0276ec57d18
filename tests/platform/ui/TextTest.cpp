#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Text.h"

namespace bh::test {
namespace {

struct FitCase {
  std::string what;
  bool bestFit;
  int min, max;
  Vector2 box;
  int expected;
};

TEST(TextTest, BestFitPicksTheLargestSizeThatFits) {
  // A font whose characters are half as wide as the font size, one line high.
  const std::string label = "HEADSHOT";  // 8 characters: 4 x size wide
  auto measure = [&](int size) {
    return Vector2(0.5f * size * static_cast<float>(label.size()), static_cast<float>(size));
  };
  const std::vector<FitCase> cases = {
      {"off: the font size as set", false, 10, 40, {10, 10}, 14},
      {"limited by the width", true, 10, 40, {100, 50}, 25},
      {"limited by the height", true, 10, 40, {400, 18}, 18},
      {"limited by the maximum", true, 10, 40, {1000, 1000}, 40},
      {"never below the minimum", true, 10, 40, {5, 5}, 10},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    Text t;
    t.text = label;
    t.resizeTextForBestFit = c.bestFit;
    t.resizeTextMinSize = c.min;
    t.resizeTextMaxSize = c.max;
    EXPECT_EQ(t.FittedFontSize(c.box, measure), c.expected);
  }
}

}  // namespace
}  // namespace bh::test
