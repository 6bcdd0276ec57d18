// Where the window draws the soldiers' character models: the shipped "Character Player" and
// "Character Enemy Rifleman" prefabs stand side by side in a small parade ground
// (tests/fixtures/parade), seen from the front at eye level. The game saves one frame with them and
// one of the same ground without them; the models must cover their own head, vest, legs and boots
// there and nothing else. Skipped where Xvfb is missing.
#include <gtest/gtest.h>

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
// The fixture's camera: at (0, 1, 6) looking toward -Z (world -X is to the right of the picture),
// 40 degrees of vertical field.
constexpr double kCameraY = 1.0, kCameraZ = 6.0, kTanHalfFov = 0.36397023426;
// Where the two models stand (their feet).
constexpr double kPlayerX = -0.8, kRiflemanX = 0.8;

struct Pixel {
  int x, y;  // from the top-left
};

Pixel Project(double x, double y, double z) {
  const double depth = kCameraZ - z, aspect = double(kWidth) / kHeight;
  const double nx = -x / (depth * kTanHalfFov * aspect), ny = (y - kCameraY) / (depth * kTanHalfFov);
  return {int(std::lround((nx + 1.0) * 0.5 * kWidth)), int(std::lround((1.0 - ny) * 0.5 * kHeight))};
}

using Rgb = std::array<double, 3>;

struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // Mean colour of the square of side 2r+1 round 'p'.
  Rgb Mean(Pixel p, int r = 1) const {
    Rgb sum{};
    for (int y = p.y - r; y <= p.y + r; ++y)
      for (int x = p.x - r; x <= p.x + r; ++x)
        for (int c = 0; c < 3; ++c) sum[c] += rgb[(size_t(y) * width + x) * 3 + c];
    for (double& c : sum) c /= (2 * r + 1) * (2 * r + 1);
    return sum;
  }
};

double Distance(const Rgb& a, const Rgb& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

class WindowCharacter : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!bh::test::VirtualDisplay::Available()) return;
    dir_ = fs::temp_directory_path() / ("brasshold_parade_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const fs::path content = dir_ / "content";
    fs::copy(fs::path(BRASSHOLD_SOURCE_DIR) / "tests/fixtures/parade", content, fs::copy_options::recursive);
    fs::create_directories(content / "prefabs");
    for (const char* look : {"Character Player.json", "Character Enemy Rifleman.json"})
      fs::copy_file(fs::path(BRASSHOLD_SOURCE_DIR) / "content/prefabs" / look, content / "prefabs" / look);
    const bh::test::VirtualDisplay display;
    // Build scene 0 is the parade, 1 the same ground without the two models.
    for (int scene = 0; scene < 2; ++scene) {
      const fs::path shot = dir_ / ("scene" + std::to_string(scene) + ".png");
      const std::string out = (dir_ / "out.txt").string();
      const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 " + std::string(BRASSHOLD_GAME_EXE) +
                              " --data-dir " + dir_.string() + " --content " + content.string() + " --scene " +
                              std::to_string(scene) + " --window 640x360 --screenshot " + shot.string() +
                              " --screenshot-after 0.5 >> " + out + " 2>&1";
      exitStatus_ = display.Ok() ? display.Run(cmd) : -1;
      if (exitStatus_ != 0) return;
      Picture& picture = scene == 0 ? parade_ : empty_;
      int channels = 0;
      if (unsigned char* data = stbi_load(shot.string().c_str(), &picture.width, &picture.height, &channels, 3)) {
        picture.rgb.assign(data, data + size_t(picture.width) * picture.height * 3);
        stbi_image_free(data);
      }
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
    for (const Picture* p : {&parade_, &empty_}) {
      ASSERT_EQ(p->width, kWidth) << out;
      ASSERT_EQ(p->height, kHeight);
    }
  }
  static double Change(Pixel p) { return Distance(parade_.Mean(p), empty_.Mean(p)); }

  static inline fs::path dir_;
  static inline int exitStatus_ = -1;
  static inline Picture parade_, empty_;
};

struct Spot {
  const char* part;
  double x, y, z;  // relative to the model's feet
};

TEST_F(WindowCharacter, EachModelCoversItsOwnBodyWhereItStands) {
  // From the headgear down to the boots, over sky (above the horizon) and ground (below it).
  const Spot body[] = {{"headgear", 0.0, 1.78, 0.0},    {"face", 0.0, 1.66, 0.1},      {"vest", 0.0, 1.43, 0.13},
                       {"left thigh", -0.1, 0.72, 0.0}, {"right shin", 0.1, 0.3, 0.0}, {"left boot", -0.1, 0.04, 0.1}};
  for (double feet : {kPlayerX, kRiflemanX})
    for (const Spot& s : body)
      EXPECT_GT(Change(Project(feet + s.x, s.y, s.z)), 40.0) << s.part << " of the model standing at x=" << feet;
}

TEST_F(WindowCharacter, NothingIsDrawnBesideOrAboveTheModels) {
  // Sky round the figures: above the heads (a model is about 1.8 m tall), between them, and out to
  // each side at the hips' height.
  const Spot around[] = {{"above the player", kPlayerX, 2.0, 0.0},
                         {"above the rifleman", kRiflemanX, 2.0, 0.0},
                         {"between them", 0.0, 1.2, 0.0},
                         {"beside the player", kPlayerX - 0.55, 1.15, 0.0},
                         {"beside the rifleman", kRiflemanX + 0.55, 1.15, 0.0}};
  for (const Spot& s : around) EXPECT_LT(Change(Project(s.x, s.y, s.z)), 6.0) << s.part;
}

TEST_F(WindowCharacter, ThePlayerAndTheRiflemanWearTheirOwnColours) {
  const Rgb player = parade_.Mean(Project(kPlayerX, 1.43, 0.13), 2);
  const Rgb rifleman = parade_.Mean(Project(kRiflemanX, 1.43, 0.13), 2);
  EXPECT_GT(player[1], player[0]) << "olive: more green than red";
  EXPECT_GT(player[1], player[2]);
  EXPECT_GT(rifleman[0], rifleman[1]) << "tan: more red than green";
  EXPECT_GT(rifleman[1], rifleman[2]);
  EXPECT_GT(Distance(player, rifleman), 30.0);
}

}  // namespace
