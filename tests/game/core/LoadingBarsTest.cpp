// The loading bars between scenes: the splash's bar and percentage, the menu's loading panel.
// Both run on real time, so a frozen or slowed game still moves on.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/GameSession.h"
#include "game/core/GameplayEvents.h"
#include "game/core/SplashController.h"
#include "game/menu/MenuManager.h"
#include "platform/remote/RemoteConfig.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "support/QuietSession.h"

namespace bh::test {
namespace {

// Looks at the game at the end of each frame just before the scene manager carries out the
// frame's loads, so it sees the last frame of a scene that a load replaces.
class BeforeLoads final : public GameSystem {
 public:
  explicit BeforeLoads(std::function<void()> look) : look_(std::move(look)) {}
  void EndFrame() override { look_(); }
  int Order() const override { return 999; }

 private:
  std::function<void()> look_;
};

class LoadingBarsTest : public ::testing::Test {
 protected:
  std::unique_ptr<GameSession> session;
  std::vector<GameplayEvent> events;

  void SetUp() override {
    session = StartQuietSession();
    ASSERT_NE(session, nullptr);
    Events(session->GetGame()).Subscribe([this](const GameplayEvent& ev) { events.push_back(ev); });
  }
  Game& game() { return session->GetGame(); }
  // Unscaled time of the first event of that name (of that scene, for scene_loaded); -1 if none.
  double TimeOf(const std::string& name, const std::string& scene = "") const {
    for (const GameplayEvent& e : events)
      if (e.name == name && (scene.empty() || e.fields.value("scene", "") == scene)) return e.fields.value("t", e.time);
    return -1;
  }
  bool Loaded(const std::string& scene) const { return TimeOf("scene_loaded", scene) >= 0; }
  // Frames until 'done' holds, at most 'limit'; false when it never does.
  template <class Fn>
  bool StepUntil(Fn done, int limit = 1200) {
    for (int i = 0; i < limit && !done(); ++i) session->StepFrames(1);
    return done();
  }
};

TEST_F(LoadingBarsTest, TheSplashBarCountsFromZeroToAHundredPercentInRealTimeThenTheMenuLoads) {
  // The connection check's release comes late here: the test starts the bar itself.
  RemoteConfig::Of(game()).StartFetch({}, "test", 100.0);
  session->LoadScene(0);
  ASSERT_TRUE(StepUntil([&] { return Loaded("Splash"); }));
  Handle<Text> percentage(session->FindComponent<Text>("Canvas/Percentage"));
  Handle<Image> bar(session->FindComponent<Image>("Canvas/Bar Track/Bar"));
  ASSERT_TRUE(percentage && bar);
  std::vector<std::string> shown;
  game().AddSystem(std::make_unique<BeforeLoads>([&] {
    if (Text* t = percentage.Get(); t && (shown.empty() || shown.back() != t->text)) {
      shown.push_back(t->text);
      EXPECT_EQ(t->text, SplashController::PercentText(bar.Get()->GetFillAmount()));
    }
  }));
  // A slowed game (as slow motion leaves it) does not slow the bar.
  game().Time().timeScale = 0.25f;
  SplashController::Instance(game())->LoadGame();
  EXPECT_EQ(percentage.Get()->text, "0%") << "the percentage starts at 0%";
  shown.clear();
  const double startedAt = game().Time().unscaledTime;
  ASSERT_TRUE(StepUntil([&] { return Loaded("Menu"); }, 600)) << "the menu loads after the bar";
  const double menuAt = game().Time().unscaledTime;
  ASSERT_GE(shown.size(), 10u);
  EXPECT_EQ(shown.back(), "100%");
  for (size_t i = 1; i < shown.size(); ++i)
    EXPECT_LT(std::stoi(shown[i - 1]), std::stoi(shown[i])) << "the percentage only grows";
  EXPECT_NEAR(menuAt - startedAt, 1.0, 3.0 / 60) << "the bar's 1 s, on real time";
}

TEST(SplashPercentTest, WholePercentsWithHalvesToTheEvenNeighbour) {
  struct Case {
    float fill;
    const char* text;
  };
  for (const Case& c : {Case{0.0f, "0%"}, Case{0.025f, "2%"}, Case{0.035f, "4%"}, Case{0.994f, "99%"},
                        Case{0.996f, "100%"}, Case{1.0f, "100%"}})
    EXPECT_EQ(SplashController::PercentText(c.fill), c.text) << c.fill;
}

TEST_F(LoadingBarsTest, TheMenuLoadingPanelFillsAndLoadsTheLevelWhileGameTimeIsFrozen) {
  session->LoadScene(1);
  ASSERT_TRUE(StepUntil([&] { return Loaded("Menu"); }));
  GameObject* panel = session->Find("Canvas/Panels/Loading");
  Image* bar = session->FindComponent<Image>("Canvas/Panels/Loading/Bar Track/Bar");
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(panel->ActiveSelf());
  game().Time().timeScale = 0.0f;
  session->StepFrames(1);  // the menu's start
  session->FindComponent<MenuManager>("Menu")->StartGame();
  session->StepFrames(1);
  EXPECT_TRUE(panel->ActiveSelf()) << "starting a level shows the loading panel";
  const double startedAt = game().Time().unscaledTime;
  Handle<Image> fill(bar);
  float lastFill = -1.0f;
  int rises = 0;
  game().AddSystem(std::make_unique<BeforeLoads>([&] {
    Image* image = fill.Get();
    if (!image) return;
    EXPECT_GE(image->GetFillAmount(), lastFill);
    rises += image->GetFillAmount() > lastFill;
    lastFill = image->GetFillAmount();
  }));
  StepUntil([&] { return Loaded("Gameplay"); }, 120);
  ASSERT_TRUE(Loaded("Gameplay")) << "the panel's bar runs on real time";
  EXPECT_NEAR(game().Time().unscaledTime - startedAt, 0.4, 3.0 / 60);
  EXPECT_GE(rises, 15) << "the bar fills over the frames, not at once";
  EXPECT_FLOAT_EQ(lastFill, 1.0f);
}

}  // namespace
}  // namespace bh::test
