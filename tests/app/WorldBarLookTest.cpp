// What the window draws of an enemy's health bar (tests/fixtures/healthbar): a world-space canvas
// 2 x 0.28 m over the enemy's head, 5 m ahead of the camera and 1.5 m to its right, its fill at
// 40 %. The real game runs under a virtual X display with software GL and saves one frame.
// Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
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
// The fixture's camera: 1.6 m up at the origin looking along +Z, 60 degrees of vertical field.
constexpr double kEyeHeight = 1.6, kTanHalfFov = 0.57735026919;
// The bar's centre and half its width, in metres.
constexpr double kBarX = 1.5, kBarY = 2.05, kBarZ = 5.0, kHalfWidth = 1.0;

struct Pixel {
  int x, y;  // from the top-left
};

Pixel Project(double x, double y, double z) {
  const double aspect = double(kWidth) / kHeight;
  const double nx = x / (z * kTanHalfFov * aspect), ny = (y - kEyeHeight) / (z * kTanHalfFov);
  return {int(std::lround((nx + 1.0) * 0.5 * kWidth)), int(std::lround((1.0 - ny) * 0.5 * kHeight))};
}

// A point along the bar, by share of its width from the left.
Pixel AlongBar(double share) { return Project(kBarX - kHalfWidth + 2 * kHalfWidth * share, kBarY, kBarZ); }

class WorldBarLook : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!bh::test::VirtualDisplay::Available()) return;
    dir_ = fs::temp_directory_path() / ("brasshold_bar_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path shot = dir_ / "bar.png";
    const bh::test::VirtualDisplay display;
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 " + std::string(BRASSHOLD_GAME_EXE) +
                            " --data-dir " + dir_.string() + " --content " + BRASSHOLD_SOURCE_DIR +
                            "/tests/fixtures/healthbar --scene 0 --window 640x360 --screenshot " + shot.string() +
                            " --screenshot-after 0.5 > " + (dir_ / "out.txt").string() + " 2>&1";
    exitStatus_ = display.Ok() ? display.Run(cmd) : -1;
    int channels = 0;
    if (unsigned char* data = stbi_load(shot.string().c_str(), &width_, &height_, &channels, 3)) {
      rgb_.assign(data, data + size_t(width_) * height_ * 3);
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
    ASSERT_EQ(width_, kWidth) << out;
    ASSERT_EQ(height_, kHeight);
  }
  static std::array<int, 3> At(Pixel p) {
    const unsigned char* c = &rgb_[(size_t(p.y) * width_ + p.x) * 3];
    return {c[0], c[1], c[2]};
  }

  static inline fs::path dir_;
  static inline int exitStatus_ = -1;
  static inline int width_ = 0, height_ = 0;
  static inline std::vector<unsigned char> rgb_;
};

TEST_F(WorldBarLook, TheFillShowsItsColourOverTheLeftPartOfTheBar) {
  for (const double share : {0.05, 0.2, 0.35}) {
    const auto c = At(AlongBar(share));
    EXPECT_GT(c[1], 180) << "green fill at " << share << " of the bar";
    EXPECT_LT(c[0], 80) << share;
    EXPECT_LT(c[2], 80) << share;
  }
}

TEST_F(WorldBarLook, TheRestOfTheBarShowsItsBackground) {
  for (const double share : {0.5, 0.7, 0.95}) {
    const auto c = At(AlongBar(share));
    EXPECT_LT(c[0] + c[1] + c[2], 60) << "dark background at " << share << " of the bar";
  }
}

TEST_F(WorldBarLook, NothingIsDrawnJustOutsideTheBar) {
  // Sky round the bar: past both ends and above and below it.
  const std::vector<Pixel> around = {Project(kBarX - kHalfWidth - 0.15, kBarY, kBarZ),
                                     Project(kBarX + kHalfWidth + 0.15, kBarY, kBarZ),
                                     Project(kBarX, kBarY + 0.3, kBarZ), Project(kBarX - 0.5, kBarY - 0.3, kBarZ)};
  for (const Pixel& p : around) {
    const auto c = At(p);
    EXPECT_GT(c[2], 150) << "sky at " << p.x << "," << p.y;
    EXPECT_GT(c[2], c[0]) << p.x << "," << p.y;
  }
}

}  // namespace
