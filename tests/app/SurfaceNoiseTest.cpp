// The generated image behind the window's surface patterns: it must repeat without a visible
// seam, and each channel must carry a pattern (not a flat or saturated field).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "app/desktop/SurfaceNoise.h"

namespace bh::test {
namespace {

constexpr int kSize = 128;

int At(const std::vector<uint8_t>& image, int x, int y, int channel) {
  return image[(static_cast<size_t>((y + kSize) % kSize) * kSize + (x + kSize) % kSize) * 4 + channel];
}

// Mean step in value between pixel rows y and y + 1 (wrapping), or columns when 'columns'.
double MeanStep(const std::vector<uint8_t>& image, int channel, int at, bool columns) {
  double sum = 0;
  for (int i = 0; i < kSize; ++i)
    sum += columns ? std::abs(At(image, at + 1, i, channel) - At(image, at, i, channel))
                   : std::abs(At(image, i, at + 1, channel) - At(image, i, at, channel));
  return sum / kSize;
}

TEST(SurfaceNoise, EveryChannelRepeatsWithoutASeamAtTheImagesEdges) {
  const std::vector<uint8_t> image = GenerateSurfaceNoise(kSize);
  ASSERT_EQ(image.size(), size_t(kSize) * kSize * 4);
  for (int channel = 0; channel < 4; ++channel)
    for (bool columns : {false, true}) {
      // The step across the wrap (last to first row or column) against the typical inner step.
      double inner = 0;
      for (int at = 0; at + 1 < kSize; ++at) inner += MeanStep(image, channel, at, columns);
      inner /= kSize - 1;
      const double wrap = MeanStep(image, channel, kSize - 1, columns);
      EXPECT_LT(wrap, 2.5 * inner + 1.0) << "channel " << channel << (columns ? " columns" : " rows");
    }
}

TEST(SurfaceNoise, EveryChannelSpreadsOverMostOfItsRangeWithoutPilingUpAtTheEnds) {
  const std::vector<uint8_t> image = GenerateSurfaceNoise(kSize);
  for (int channel = 0; channel < 4; ++channel) {
    int low = 255, high = 0, clipped = 0;
    for (size_t i = channel; i < image.size(); i += 4) {
      low = std::min<int>(low, image[i]);
      high = std::max<int>(high, image[i]);
      clipped += image[i] == 0 || image[i] == 255;
    }
    EXPECT_GT(high - low, 150) << "channel " << channel;
    EXPECT_LT(clipped, kSize * kSize / 20) << "channel " << channel << " saturates";
  }
}

TEST(SurfaceNoise, TheSameSizeGivesTheSameImage) { EXPECT_EQ(GenerateSurfaceNoise(64), GenerateSurfaceNoise(64)); }

}  // namespace
}  // namespace bh::test
