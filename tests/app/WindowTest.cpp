// The desktop game run as a process under a virtual X display: what its window shows and how
// clicks reach the game. Skipped where Xvfb is missing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "game/GameSession.h"
#include "game/core/DataController.h"
#include "platform/save/SqlitePreferenceStore.h"
#include "support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;

bool HaveXvfb() { return bh::test::VirtualDisplay::Available(); }

fs::path FreshDir(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("brasshold_window_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Runs the game in a window on a virtual display (software GL); returns its exit status.
int RunWindowed(const fs::path& dir, const std::string& arguments) {
  const bh::test::VirtualDisplay display;
  if (!display.Ok()) {
    std::ofstream(dir / "out.txt") << "Xvfb did not start\n";
    return -1;
  }
  // The system's GL, D-Bus and sound libraries keep allocations for the life of the process; a
  // sanitizer build would report them as leaks of ours.
  return display.Run("ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 " + std::string(BRASSHOLD_GAME_EXE) +
                     " --data-dir " + dir.string() + " " + arguments + " > " + (dir / "out.txt").string() + " 2>&1");
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Image {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  // Mean colour of a block of rows, across the middle half of the width.
  std::array<double, 3> Mean(int y0, int y1) const {
    std::array<double, 3> sum{};
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = width / 4; x < width * 3 / 4; ++x, ++n)
        for (int c = 0; c < 3; ++c) sum[c] += At(x, y)[c];
    for (double& s : sum) s /= std::max(n, 1);
    return sum;
  }
};

Image LoadPng(const fs::path& path) {
  Image image;
  int channels = 0;
  unsigned char* data = stbi_load(path.string().c_str(), &image.width, &image.height, &channels, 3);
  if (data) {
    image.rgb.assign(data, data + static_cast<size_t>(image.width) * image.height * 3);
    stbi_image_free(data);
  }
  return image;
}

TEST(WindowScreenshot, TheDesertLevelShowsSkyAboveGroundWithShadedObjects) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path dir = FreshDir("shot");
  const fs::path shot = dir / "shot.png";
  ASSERT_EQ(RunWindowed(dir, "--window 640x360 --scene 2 --screenshot " + shot.string() + " --screenshot-after 3"), 0)
      << ReadAll(dir / "out.txt");
  const Image image = LoadPng(shot);
  ASSERT_EQ(image.width, 640) << "the screenshot is the window's drawable size";
  ASSERT_EQ(image.height, 360);

  // The top rows are sky, the bottom middle is ground: the rows were not left upside down and
  // the picture is not one clear colour.
  const auto sky = image.Mean(0, 20), ground = image.Mean(image.height - 30, image.height);
  const double difference = std::abs(sky[0] - ground[0]) + std::abs(sky[1] - ground[1]) + std::abs(sky[2] - ground[2]);
  EXPECT_GT(difference, 60.0) << "sky " << sky[0] << "," << sky[1] << "," << sky[2] << " ground " << ground[0] << ","
                              << ground[1] << "," << ground[2];
  EXPECT_GT(sky[2], sky[0]) << "the sky is the camera's blue background";

  // Lit, curved shapes and the sky gradient give many shades; a flat or unlit view gives a handful.
  std::set<unsigned> colours;
  for (size_t i = 0; i + 2 < image.rgb.size(); i += 3)
    colours.insert(unsigned(image.rgb[i]) << 16 | unsigned(image.rgb[i + 1]) << 8 | image.rgb[i + 2]);
  EXPECT_GE(colours.size(), 300u);
  fs::remove_all(dir);
}

// The scenes loaded and the splash's steps, in the order an events file logs them.
std::vector<std::string> SplashRoad(const fs::path& events) {
  std::vector<std::string> order;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_discarded()) continue;
    const std::string name = e.value("event", "");
    if (name == "scene_loaded") order.push_back(e.value("scene", ""));
    if (name == "splash_released" || name == "splash_loading") order.push_back(name);
  }
  return order;
}

TEST(WindowStart, FromTheSplashTheWindowGoesOnToTheMenu) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path dir = FreshDir("splash");
  const fs::path shot = dir / "menu.png";
  const fs::path events = dir / "events.jsonl";
  // The splash waits for the remote configuration (0.5 s) and fills its bar (1 s), both on real
  // time; the screenshot's seconds of the game's clock never run ahead of real time.
  ASSERT_EQ(RunWindowed(dir, "--window 640x360 --screenshot " + shot.string() + " --screenshot-after 4 --events " +
                                 events.string()),
            0)
      << ReadAll(dir / "out.txt");
  const std::vector<std::string> order = SplashRoad(events);
  const std::vector<std::string> expected{"Splash", "splash_released", "splash_loading", "Menu"};
  EXPECT_EQ(order, expected) << "the window starts at the splash, which goes on to the menu";
  const Image image = LoadPng(shot);
  ASSERT_EQ(image.width, 640) << ReadAll(dir / "out.txt");
  // The menu's green PLAY button, 60 reference pixels below the middle of the 1280 x 720 canvas.
  const unsigned char* play = image.At(320, 210);
  EXPECT_GT(play[1], play[0] + 30) << int(play[0]) << "," << int(play[1]) << "," << int(play[2]);
  EXPECT_GT(play[1], play[2] + 30) << int(play[0]) << "," << int(play[1]) << "," << int(play[2]);
  fs::remove_all(dir);
}

// The screenshot waits for the frame of an event of the game, past its seconds: the window quits
// in that frame, so nothing the game logs after the event is in the events file.
TEST(WindowStart, AScreenshotOnAnEventIsTakenInTheFrameOfThatEvent) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path dir = FreshDir("shot-on-event");
  const fs::path shot = dir / "splash.png";
  const fs::path events = dir / "events.jsonl";
  ASSERT_EQ(RunWindowed(dir, "--window 640x360 --screenshot " + shot.string() +
                                 " --screenshot-after 0.1 --screenshot-on splash_loading --events " + events.string()),
            0)
      << ReadAll(dir / "out.txt");
  const std::vector<std::string> order = SplashRoad(events);
  const std::vector<std::string> expected{"Splash", "splash_released", "splash_loading"};
  EXPECT_EQ(order, expected) << "the picture is of the splash's loading frame, before the menu";
  EXPECT_EQ(LoadPng(shot).width, 640) << ReadAll(dir / "out.txt");
  fs::remove_all(dir);
}

TEST(WindowFallback, WithoutADisplayTheGameSaysSoInOneLineAndPlaysHeadless) {
  const fs::path dir = FreshDir("nodisplay");
  const fs::path events = dir / "events.jsonl";
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + std::string(BRASSHOLD_GAME_EXE) +
                          " --data-dir " + dir.string() + " --quit-after 2 --events " + events.string() + " > " +
                          (dir / "out.txt").string() + " 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadAll(dir / "out.txt");
  const std::string out = ReadAll(dir / "out.txt");
  EXPECT_NE(out.find("no display"), std::string::npos) << out;
  EXPECT_NE(out.find("headless, fixed clock"), std::string::npos) << out;
  // Two seconds of fixed 60 Hz frames: the headless game ran, not a window.
  EXPECT_NE(out.find("ran 120 frames"), std::string::npos) << out;
  EXPECT_NE(ReadAll(events).find("\"scene\":\"Gameplay\""), std::string::npos) << ReadAll(events);
  fs::remove_all(dir);
}

TEST(WindowFallback, WhenTheWindowCannotBeMadeTheRealHeadlessGamePlays) {
  // SDL's dummy video driver has no OpenGL: the window cannot be created.
  const fs::path dir = FreshDir("nogl");
  const std::string cmd = "env SDL_VIDEODRIVER=dummy " + std::string(BRASSHOLD_GAME_EXE) + " --data-dir " +
                          dir.string() + " --quit-after 2 > " + (dir / "out.txt").string() + " 2>&1";
  const int status = std::system(cmd.c_str());
  const std::string out = ReadAll(dir / "out.txt");
  ASSERT_TRUE(WIFEXITED(status)) << out;
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  EXPECT_NE(out.find("cannot open a window"), std::string::npos) << out;
  EXPECT_NE(out.find("; running headless"), std::string::npos) << out;
  EXPECT_NE(out.find("headless, fixed clock"), std::string::npos) << out;
  EXPECT_NE(out.find("ran 120 frames, 2.00 s"), std::string::npos) << "the fixed clock, not the real one: " << out;
  fs::remove_all(dir);
}

TEST(WindowError, ASceneThatFailsToLoadIsShownInTheWindowAndTheGameExitsWithOne) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path dir = FreshDir("broken");
  const fs::path content = dir / "content";
  fs::copy(fs::path(BRASSHOLD_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
  std::string desert = ReadAll(content / "scenes/Desert.json");
  const size_t at = desert.find("\"agentRadius\": 0.3");
  ASSERT_NE(at, std::string::npos);
  desert.replace(at, std::string("\"agentRadius\": 0.3").size(), "\"agentRadius\": 1e999");
  std::ofstream(content / "scenes/Desert.json", std::ios::trunc) << desert;

  // The screenshot waits for no clock: with a failure it is taken of the error screen.
  const fs::path shot = dir / "error.png";
  const int status = RunWindowed(dir, "--window 640x360 --scene 2 --content " + content.string() + " --screenshot " +
                                          shot.string() + " --screenshot-after 600");
  const std::string out = ReadAll(dir / "out.txt");
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("brasshold: the game cannot go on: " + (content / "scenes/Desert.json").string()),
            std::string::npos)
      << out;
  const Image image = LoadPng(shot);
  ASSERT_EQ(image.width, 640) << out;
  // The error screen's dark red fills the corners; the message window and its text sit in the middle.
  const unsigned char* corner = image.At(4, 4);
  EXPECT_GT(corner[0], 2 * corner[2]) << int(corner[0]) << "," << int(corner[1]) << "," << int(corner[2]);
  int textPixels = 0;
  for (int y = image.height / 3; y < image.height * 2 / 3; ++y)
    for (int x = 0; x < image.width; ++x) textPixels += image.At(x, y)[0] > 180 && image.At(x, y)[1] > 180;
  EXPECT_GE(textPixels, 500) << "the message is written";
  fs::remove_all(dir);
}

// The menu's Play button: 320 x 90 at (0, -60) from the centre of a 1280 x 720 reference canvas.
struct ClickCase {
  const char* name;
  float x, y;  // window pixels from the top-left of a 640 x 360 window
  bool loadsGameplay;
};

class WindowClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(WindowClick, AClickThroughTheWindowPressesTheButtonUnderIt) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  const ClickCase& c = GetParam();
  const fs::path dir = FreshDir(c.name);
  const fs::path events = dir / "events.jsonl";
  // Pressed on the first frame after the menu has loaded; the game's clock then runs 4 s (a slow
  // machine stretches those with the game), enough for the gameplay scene to load.
  char click[64];
  std::snprintf(click, sizeof(click), "%g,%g@scene_loaded", c.x, c.y);
  ASSERT_EQ(RunWindowed(dir, std::string("--window 640x360 --scene 1 --quit-after 4 --click ") + click + " --events " +
                                 events.string()),
            0)
      << ReadAll(dir / "out.txt");
  bool menuLoaded = false, gameplayLoaded = false;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_discarded() || e.value("event", "") != "scene_loaded") continue;
    if (e.value("scene", "") == "Menu") menuLoaded = true;
    if (e.value("scene", "") == "Gameplay") gameplayLoaded = true;
  }
  EXPECT_TRUE(menuLoaded) << ReadAll(events);
  EXPECT_EQ(gameplayLoaded, c.loadsGameplay) << ReadAll(events);
  fs::remove_all(dir);
}

TEST(WindowFight, HoldingTheMouseOnTheTrackpadLeansOutAndFiresAtTheEnemy) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path dir = FreshDir("fight");
  const fs::path events = dir / "events.jsonl";
  // The right part of the window is the trackpad: pressed once the soldier is in cover, held for
  // 2.5 s of the game's clock, then let go.
  ASSERT_EQ(RunWindowed(dir, "--window 640x360 --scene 2 --quit-after 8 --click 480,200@shelter_reached+2.5 --events " +
                                 events.string()),
            0)
      << ReadAll(dir / "out.txt");
  double firstShot = -1, lastShot = -1;
  int shots = 0, hits = 0;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_discarded()) continue;
    if (e.value("event", "") == "shot") {
      ++shots;
      if (firstShot < 0) firstShot = e["time"];
      lastShot = e["time"];
    }
    if (e.value("event", "") == "projectile_hit" && e.value("receiver", "") == "soldier") ++hits;
  }
  EXPECT_GE(shots, 5) << ReadAll(events);
  EXPECT_GT(hits, 0) << "the crosshair was on an enemy";
  EXPECT_LT(lastShot - firstShot, 2.6) << "firing stops when the button is let go";
  fs::remove_all(dir);
}

TEST(WindowMenu, FromTheSplashTheMenuOpensAndAClickOnALevelButtonStartsThatLevel) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path dir = FreshDir("menu_level");
  const fs::path events = dir / "events.jsonl";
  {
    auto opened = bh::SqlitePreferenceStore::Open((dir / "save.db").string());
    ASSERT_NE(opened.store, nullptr) << opened.error;
    opened.store->SetString(bh::SaveKeys::TutorialMission, "false");
    opened.store->SetString(bh::SaveKeys::Tutorial, "false");
    opened.store->SetInt(bh::SaveKeys::EnvironmentProgress("Desert Mission 1", "Desert"), 1);
  }
  // At half the reference size: MISSIONS on the home panel at (320, 180 + 82.5), then the
  // second level's button at (320, 180 + 36.5) once the missions panel shows.
  ASSERT_EQ(RunWindowed(dir,
                        "--window 640x360 --scene 0 --quit-after 12 --click 320,262@menu_shown --click "
                        "320,217@menu_panel --events " +
                            events.string()),
            0)
      << ReadAll(dir / "out.txt");
  std::vector<std::string> road;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    if (e.is_discarded()) continue;
    const std::string name = e.value("event", "");
    if (name == "scene_loaded" && e.value("mode", "") == "single") road.push_back(e.value("scene", ""));
    if (name == "menu_panel") road.push_back("panel " + std::to_string(e.value("panel", -1)));
    if (name == "level_started") road.push_back(e.value("level", ""));
  }
  const std::vector<std::string> expected{"Splash", "Menu", "panel 2", "panel 7", "Gameplay", "Level 2"};
  EXPECT_EQ(road, expected) << ReadAll(events);
  fs::remove_all(dir);
}

TEST(WindowMenu, BackFromTheHomePanelOffersToLeaveAndQuitClosesTheWindow) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path dir = FreshDir("menu_quit");
  // The back button at the top left (30, 20), then QUIT on the panel it opens (250, 225).
  ASSERT_EQ(RunWindowed(dir,
                        "--window 640x360 --scene 1 --quit-after 30 --click 30,20@menu_shown --click "
                        "250,225@menu_panel"),
            0)
      << ReadAll(dir / "out.txt");
  const std::string out = ReadAll(dir / "out.txt");
  double seconds = -1;
  if (const size_t at = out.find("frames, "); at != std::string::npos)
    seconds = std::atof(out.c_str() + at + std::strlen("frames, "));
  EXPECT_GE(seconds, 0) << out;
  EXPECT_LT(seconds, 30) << "the game quit when asked, before its time limit\n" << out;
  fs::remove_all(dir);
}

// A player's save in 'dir' with the cash of a few won levels, past the tutorial.
void WriteSaveWithCash(const fs::path& dir, int cash) {
  auto opened = bh::SqlitePreferenceStore::Open((dir / "save.db").string());
  ASSERT_NE(opened.store, nullptr) << opened.error;
  bh::SessionOptions o;
  o.consoleLog = false;
  o.prefs = std::move(opened.store);
  bh::ContentError e;
  auto session = bh::GameSession::Create(std::move(o), &e);
  ASSERT_NE(session, nullptr) << e.ToString();
  bh::DataController::SetTutorialMission(false);
  bh::DataController::SetTutorial(false);
  bh::DataController::SetCash(cash);
}

TEST(WindowShop, APlayerBuysAShotgunEquipsItAndSwitchesToItInTheNextLevel) {
  if (!HaveXvfb()) GTEST_SKIP() << "Xvfb is not installed";
  const fs::path dir = FreshDir("shop");
  const fs::path events = dir / "events.jsonl";
  ASSERT_NO_FATAL_FAILURE(WriteSaveWithCash(dir, 300));
  // Window pixels of a 640 x 360 window (half the reference canvas): the home panel's SHOP, the shop's
  // SHOTGUNS, the buy button and the equip button in its place, BACK, the menu's PLAY, then in
  // the level the HUD's slot-2 button and the trackpad. Each click waits for what it needs.
  ASSERT_EQ(RunWindowed(dir,
                        "--window 640x360 --scene 1 --quit-after 12.5 --click 110,305@menu_shown"
                        " --click 127,57@shop_opened --click 555,330@1.5 --click 555,330@weapon_bought"
                        " --click 40,20@weapon_equipped --click 320,210@3.5 --click 230,330@shelter_reached"
                        " --click 480,200@weapon_switched+2 --events " +
                            events.string()),
            0)
      << ReadAll(dir / "out.txt");
  std::vector<nlohmann::json> log;
  std::ifstream in(events);
  for (std::string line; std::getline(in, line);) {
    nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    if (!e.is_discarded()) log.push_back(std::move(e));
  }
  // Index of the first event of that name at or after 'from'; the log's size when there is none.
  auto first = [&](const std::string& name, size_t from) {
    for (size_t i = from; i < log.size(); ++i)
      if (log[i].value("event", "") == name) return i;
    return log.size();
  };
  const size_t bought = first("weapon_bought", 0);
  ASSERT_LT(bought, log.size()) << ReadAll(events);
  EXPECT_EQ(log[bought].value("weapon", ""), "Pump Shotgun");
  EXPECT_EQ(log[bought].value("cash", -1), 50) << "the price came out of the cash";
  const size_t equipped = first("weapon_equipped", bought);
  ASSERT_LT(equipped, log.size()) << ReadAll(events);
  EXPECT_EQ(log[equipped].value("slot", 0), 2);
  const size_t started = first("level_started", equipped);
  ASSERT_LT(started, log.size()) << ReadAll(events);
  const size_t switched = first("weapon_switched", started);
  ASSERT_LT(switched, log.size()) << ReadAll(events);
  EXPECT_EQ(log[switched].value("weapon", ""), "Shotgun");
  int shotgunShots = 0;
  for (size_t i = switched; i < log.size(); ++i)
    shotgunShots += log[i].value("event", "") == "shot" && log[i].value("weapon", "") == "Shotgun";
  EXPECT_GT(shotgunShots, 0) << ReadAll(events);
  fs::remove_all(dir);
}

// At half the reference size the button's centre is (320, 180 + 30) and it spans 160 x 45: the
// miss just above it catches a click whose y is flipped or scaled wrong.
INSTANTIATE_TEST_SUITE_P(Menu, WindowClick,
                         ::testing::Values(ClickCase{"on_play", 320, 210, true},
                                           ClickCase{"above_play", 320, 150, false},
                                           ClickCase{"corner", 20, 20, false}),
                         [](const ::testing::TestParamInfo<ClickCase>& p) { return std::string(p.param.name); });

}  // namespace
