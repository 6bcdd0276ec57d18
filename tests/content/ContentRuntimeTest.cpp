/*
 * Installs the fixture content into a real game and checks what a player of it would meet: scenes
 * loaded by build index, physics layers, a falling prefab, a walking agent and a menu button.
 * Scene tests call Install first, then LoadScene, then run a frame before they look for objects.
 * The checker tests need no game: they pass a content root to CheckContent and read the list of
 * problems, once for the fixture as it stands and then for temporary folders with known faults.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/ContentCheck.h"
#include "content/ContentRuntime.h"
#include "platform/animation/AnimatorControllerLibrary.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"

namespace bh::test {
namespace {

namespace fs = std::filesystem;

const std::string kFixture = std::string(BRASSHOLD_SOURCE_DIR) + "/tests/fixtures/content";

class ContentRuntimeTest : public ::testing::Test {
 protected:
  Game game{GameOptions{.consoleLog = false}};
  // A failed ASSERT here returns from Install, not from the test that called it; the test is
  // marked as failed but runs on.
  void Install(const std::string& root = kFixture) {
    ContentError e;
    RuntimeOptions o;
    o.contentRoot = root;
    ASSERT_TRUE(InstallContent(game, o, &e)) << e.ToString();
  }
};

TEST_F(ContentRuntimeTest, BuildListScenesLoadByIndexWithTheirServices) {
  Install();
  SceneManager& scenes = SceneManager::Of(game);
  EXPECT_EQ(scenes.NameOfBuildIndex(0), "Splash");
  EXPECT_EQ(scenes.NameOfBuildIndex(2), "Arena");
  EXPECT_NE(AnimatorControllers(game).Find("Door"), nullptr);

  scenes.LoadScene(2);
  game.Frame();
  ASSERT_NE(game.FindScene("Arena"), nullptr);
  EXPECT_TRUE(Navigation(game)->HasMesh()) << "a scene with navigation settings gets its mesh at load";

  // Physics sees the ground by its layer, and the spawned prefab falls onto it.
  RaycastHit hit;
  // The raycast takes a bit mask while NameToLayer gives a layer number, hence the shift: layer 3,
  // for example, would become mask 8.
  int groundMask = 1 << game.State<PhysicsLayers>().NameToLayer("Ground");
  // The ray starts 10 above the origin and may travel 50, so ground at height 0 is well within
  // reach. The mask keeps objects on other layers from being hit first.
  EXPECT_TRUE(PhysicsWorld::Of(game).Raycast(Vector3{0, 10, 0}, Vector3::down(), hit, 50.0f, groundMask));
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-3f);
  GameObject* ball = game.Find("Ball");
  ASSERT_NE(ball, nullptr);
  // Two seconds are enough for the ball to fall and settle. It then rests with its centre about
  // 0.25 above the ground, not at height 0.
  game.StepSeconds(2.0);
  EXPECT_NEAR(ball->GetTransform()->GetPosition().y, 0.25f, 0.05f);

  // The agent walks around the crate to a point behind it.
  auto* agent = game.Find("Runner")->GetComponent<NavMeshAgent>();
  ASSERT_TRUE(agent->SetDestination({0, 0, 9}));
  // Arrival is judged by distance, with half a unit of tolerance, since an agent need not stop
  // exactly on its destination.
  game.StepSeconds(5.0);
  EXPECT_LT(Vector3::Distance(agent->GetTransform()->GetPosition(), {0, 0, 9}), 0.5f);
}

TEST_F(ContentRuntimeTest, LoadingByIndexReplacesTheScene) {
  Install();
  SceneManager& scenes = SceneManager::Of(game);
  scenes.LoadScene(1);
  game.Frame();
  ASSERT_NE(game.Find("Play"), nullptr);
  EXPECT_NE(game.Find("Play")->GetComponent<Button>(), nullptr);
  // Loading by index is not additive: Play from the menu must be gone once Logo from the splash
  // scene is there.
  scenes.LoadScene(0);
  game.Frame();
  EXPECT_EQ(game.Find("Play"), nullptr);
  EXPECT_NE(game.Find("Logo"), nullptr);
}

TEST(ContentCheckTest, FixtureIsCleanAndABrokenCopyIsReportedPerFile) {
  int checked = 0;
  RuntimeOptions o;
  o.contentRoot = kFixture;
  auto problems = CheckContent(o, &checked);
  for (auto& p : problems) ADD_FAILURE() << p.ToString();
  // A lower bound, so files can be added to the fixture freely, while a checker that finds nothing
  // to read cannot pass as having no problems.
  EXPECT_GE(checked, 7);

  // The process id keeps test processes running at the same time out of each other's folder.
  // Clearing it first removes what an earlier process with the same id may have left.
  fs::path copy = fs::temp_directory_path() / ("bh-check-" + std::to_string(::getpid()));
  fs::remove_all(copy);
  fs::copy(kFixture, copy, fs::copy_options::recursive);
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before the
  // checker reads the file.
  std::ofstream(copy / "scenes" / "Menu.json")
      << R"({"objects": [{"name": "X", "components": [{"component": "Buton"}]}]})";
  std::ofstream(copy / "prefabs" / "Ball.json")
      << R"({"name": "Ball", "components": [{"component": "Rigidbody", "mass": "heavy"}]})";
  o.contentRoot = copy.string();
  problems = CheckContent(o, &checked);
  // Removed before the assertions, because a failing ASSERT leaves the test at once and would
  // leave the folder behind.
  fs::remove_all(copy);
  // Two broken files must give at least two problems in one run: the checker goes on after the
  // first bad file. Paths in a scene start at objects[0], those in a prefab at the prefab's own
  // name.
  ASSERT_GE(problems.size(), 2u);
  std::string all;
  for (auto& p : problems) all += p.ToString() + "\n";
  EXPECT_NE(all.find("Menu.json: objects[0].components[0].component: unknown component type 'Buton'"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("Ball.json: Ball.components[0].mass: expected a number"), std::string::npos) << all;
}

TEST(ContentCheckTest, MissingBuildListIsAnError) {
  fs::path empty = fs::temp_directory_path() / ("bh-empty-" + std::to_string(::getpid()));
  // The folder has scenes but no settings, so there is no build list to read. That must give
  // exactly one problem, not a series of errors that follow from it.
  fs::create_directories(empty / "scenes");
  RuntimeOptions o;
  o.contentRoot = empty.string();
  auto problems = CheckContent(o);
  fs::remove_all(empty);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].ToString().find("build list"), std::string::npos) << problems[0].ToString();
}

}  // namespace
}  // namespace bh::test
