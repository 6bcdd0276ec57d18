// What the window draws of a small yard seen from straight above (tests/fixtures/yard): a red slab
// floating 2 m over flat ground, lit by a sun 45 degrees up in the south, and a strip of sand
// texture beside it. The real game runs under a virtual X display with software GL and saves one
// frame. Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640, kHeight = 360;
// The fixture's camera: 12 m above the origin looking straight down, 60 degrees of vertical field,
// world +X to the right of the picture and +Z up it.
constexpr double kCameraHeight = 12.0, kTanHalfFov = 0.57735026919;

struct Pixel {
  int x, y;  // from the top-left
};

Pixel Project(double x, double y, double z) {
  const double depth = kCameraHeight - y, aspect = double(kWidth) / kHeight;
  const double nx = x / (depth * kTanHalfFov * aspect), ny = z / (depth * kTanHalfFov);
  return {int(std::lround((nx + 1.0) * 0.5 * kWidth)), int(std::lround((1.0 - ny) * 0.5 * kHeight))};
}

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  std::array<double, 3> At(Pixel p) const {
    const unsigned char* c = &rgb[(size_t(p.y) * width + p.x) * 3];
    return {double(c[0]), double(c[1]), double(c[2])};
  }
  static double Luma(const std::array<double, 3>& c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }
  // Mean brightness of the square of side 2r+1 round 'p'.
  double MeanLuma(Pixel p, int r) const {
    double sum = 0;
    for (int y = p.y - r; y <= p.y + r; ++y)
      for (int x = p.x - r; x <= p.x + r; ++x) sum += Luma(At({x, y}));
    return sum / ((2 * r + 1) * (2 * r + 1));
  }
  // Spread of brightness between neighbouring pixels round 'p': the fine detail a pattern adds,
  // blind to smooth gradients of light.
  double Roughness(Pixel p, int r) const {
    double sum = 0;
    int n = 0;
    for (int y = p.y - r; y <= p.y + r; ++y)
      for (int x = p.x - r; x < p.x + r; ++x, ++n) sum += std::fabs(Luma(At({x + 1, y})) - Luma(At({x, y})));
    return sum / n;
  }
};

class WindowLook : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!bh::test::VirtualDisplay::Available()) return;
    dir_ = fs::temp_directory_path() / ("brasshold_look_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path shot = dir_ / "yard.png";
    const bh::test::VirtualDisplay display;
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 " + std::string(BRASSHOLD_GAME_EXE) +
                            " --data-dir " + dir_.string() + " --content " + BRASSHOLD_SOURCE_DIR +
                            "/tests/fixtures/yard --scene 0 --window 640x360 --screenshot " + shot.string() +
                            " --screenshot-after 1 > " + (dir_ / "out.txt").string() + " 2>&1";
    exitStatus_ = display.Ok() ? display.Run(cmd) : -1;
    int channels = 0;
    if (unsigned char* data = stbi_load(shot.string().c_str(), &picture_.width, &picture_.height, &channels, 3)) {
      picture_.rgb.assign(data, data + size_t(picture_.width) * picture_.height * 3);
      stbi_image_free(data);
    }
  }
  static void TearDownTestSuite() {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  void SetUp() override {
    if (dir_.empty()) GTEST_SKIP() << "Xvfb is not installed";
    std::ifstream in(dir_ / "out.txt");
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(exitStatus_, 0) << out;
    ASSERT_EQ(picture_.width, kWidth) << out;
    ASSERT_EQ(picture_.height, kHeight);
  }

  static inline fs::path dir_;
  static inline int exitStatus_ = -1;
  static inline Picture picture_;
};

TEST_F(WindowLook, TheSlabIsDrawnWhereItStands) {
  const auto centre = picture_.At(Project(-4.0, 2.1, 0.0));
  EXPECT_GT(centre[0], 120.0) << "red slab at its place";
  EXPECT_GT(centre[0], 2.5 * centre[1]);
  EXPECT_GT(centre[0], 2.5 * centre[2]);
}

TEST_F(WindowLook, TheSunCastsTheSlabsShadowOnTheGroundAwayFromTheSun) {
  // The sun shines toward +Z at 45 degrees: the slab's shadow lies about 2 m north of it, on
  // ground the slab itself does not hide from the camera; the ground to either side is sunlit.
  const double shadow = picture_.MeanLuma(Project(-4.0, 0.0, 2.4), 4);
  const double east = picture_.MeanLuma(Project(-1.5, 0.0, 2.4), 4);
  const double west = picture_.MeanLuma(Project(-6.5, 0.0, 2.4), 4);
  EXPECT_LT(shadow, 0.7 * east) << "shadow " << shadow << ", lit ground east of it " << east;
  EXPECT_LT(shadow, 0.7 * west) << "shadow " << shadow << ", lit ground west of it " << west;
  // South of the slab (toward the sun) nothing is in the way.
  const double south = picture_.MeanLuma(Project(-4.0, 0.0, -3.5), 4);
  EXPECT_GT(south, 0.9 * east) << "no shadow on the sun's side";
  // The shadow is soft-edged light on a surface, not a hole: the sky still lights it.
  EXPECT_GT(shadow, 40.0);
}

TEST_F(WindowLook, ASandTexturedSurfaceShowsGrainWhereAFlatOneShowsItsColour) {
  const double flat = picture_.Roughness(Project(-7.5, 0.0, -3.0), 20);
  const double sand = picture_.Roughness(Project(5.0, 0.0, -3.0), 20);
  EXPECT_LT(flat, 0.3) << "the untextured ground stays one colour";
  EXPECT_GT(sand, 0.5) << "flat " << flat << ", sand " << sand;
  EXPECT_GT(sand, 5.0 * flat) << "flat " << flat << ", sand " << sand;
  // Both are the same tint under the same light: the pattern varies the colour, not its level.
  const double flatMean = picture_.MeanLuma(Project(-7.5, 0.0, -3.0), 20);
  const double sandMean = picture_.MeanLuma(Project(5.0, 0.0, -3.0), 20);
  EXPECT_NEAR(sandMean, flatMean, 0.2 * flatMean);
}

}  // namespace
