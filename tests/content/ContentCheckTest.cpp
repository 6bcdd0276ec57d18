/*
 * Runs CheckContent over a small fixture folder and over copies of it in which one piece of text
 * has been replaced. The parameterised cases pass when a single reported problem names the changed
 * file and contains the expected wording, so further problems are tolerated. Two plain tests are
 * stricter: one pins the exact list for a clip with two defects, the other wants no problems and a
 * fixed file count for the fixture as it is. The last test takes an oversized level through
 * InstallContent, LoadScene and a frame of a Game, then reads the kept failure back.
 */
#include "content/ContentCheck.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/navigation/NavMeshSystem.h"
#include "platform/scene/SceneManager.h"
#include "support/MutatedContent.h"

namespace bh::test {
namespace {

namespace fs = std::filesystem;

const fs::path kFixture = fs::path(BRASSHOLD_SOURCE_DIR) / "tests/fixtures/content";

// One piece of one fixture file replaced, and the problem the checker must report for it.
struct Mutation {
  // Doubles as the gtest case name, so it must be unique within its suite and hold only letters,
  // digits or underscores.
  const char* name;
  const char* file;  // relative to the content folder
  // Follows the fixture's own spacing and quoting, so reformatting a fixture file means going
  // through these cases too.
  const char* from;
  const char* to;
  const char* expected;  // part of the problem reported for that file
};

class ContentCheckMutationTest : public ::testing::TestWithParam<Mutation> {};

TEST_P(ContentCheckMutationTest, TheBrokenFileIsReportedWithWhatIsWrong) {
  const Mutation& m = GetParam();
  MutatedContent broken(kFixture, m.name, m.file, m.from, m.to);
  RuntimeOptions o;
  o.contentRoot = broken.Root();
  std::vector<ContentError> problems = CheckContent(o);
  std::string all;
  bool found = false;
  for (const ContentError& p : problems) {
    all += p.ToString() + "\n";
    // Both conditions must hold for the same problem; the right wording against another file does
    // not count. Comparing the end of the path with the bare file name leaves out the folder part,
    // which differs for every copy.
    found = found || (p.file.ends_with(fs::path(m.file).filename().string()) &&
                      p.ToString().find(m.expected) != std::string::npos);
  }
  EXPECT_TRUE(found) << all;
}

// 1e999 is beyond the largest double, about 1.8e308, so the text is refused while it is parsed;
// that is why the extra key "x" can carry it in the last two cases. 1e300 fits a double but not a
// float, whose limit is about 3.4e38, so the file parses and the refusal has to come from reading
// the field.
INSTANTIATE_TEST_SUITE_P(
    NumbersThatDoNotFit, ContentCheckMutationTest,
    ::testing::Values(
        Mutation{"Scene", "scenes/Arena.json", "\"agentRadius\": 0.3", "\"agentRadius\": 1e999", "not valid JSON"},
        Mutation{"SceneFloat", "scenes/Arena.json", "\"agentRadius\": 0.3", "\"agentRadius\": 1e300",
                 "objects[0].components[0].agentRadius: 1e+300 is out of range"},
        Mutation{"Prefab", "prefabs/Ball.json", "\"mass\": 2", "\"mass\": 1e999", "not valid JSON"},
        Mutation{"Animator", "animators/Door.json", "\"length\": 0.5", "\"length\": 1e999", "not valid JSON"},
        Mutation{"AnimatorFloat", "animators/Door.json", "\"length\": 0.5", "\"length\": 1e300", "too large"},
        Mutation{"BuildList", "settings/build.json", "\"scenes\"", "\"x\": 1e999, \"scenes\"", "not valid JSON"},
        Mutation{"Layers", "settings/layers.json", "\"ignoreCollisions\"", "\"x\": -1e999, \"ignoreCollisions\"",
                 "not valid JSON"}),
    [](const ::testing::TestParamInfo<Mutation>& p) { return std::string(p.param.name); });

// These numbers all fit a float, so other limits must catch them. In ScalesMultiplied neither
// scale is reported by itself: Slab's 1000 inside Crate's 1000 gives 1000 * 1000 = 1000000 along
// x, and only the resulting span is too large. PrefabScale gives one number where three are
// required.
INSTANTIATE_TEST_SUITE_P(
    SizesTheMeshCannotCover, ContentCheckMutationTest,
    ::testing::Values(
        Mutation{"CoverScale", "scenes/Arena.json", "\"name\": \"Crate\",",
                 "\"name\": \"Crate\", \"scale\": [-1e9, 1, 1],",
                 "objects[2].scale: [-1000000000.0,1,1] is out of range"},
        Mutation{"ColliderSize", "scenes/Arena.json", "\"size\": [2, 1, 1]", "\"size\": [1e9, 1, 1]",
                 "static colliders span"},
        Mutation{"ScalesMultiplied", "scenes/Arena.json", "\"name\": \"Crate\",",
                 "\"name\": \"Crate\", \"scale\": [1000, 1, 1], \"children\": [{\"name\": \"Slab\", \"scale\": "
                 "[1000, 1, 1], \"components\": [{\"component\": \"BoxCollider\"}]}],",
                 "static colliders span"},
        Mutation{"PrefabScale", "prefabs/Ball.json", "\"layer\": \"Debris\",", "\"layer\": \"Debris\", \"scale\": 5,",
                 "Ball.scale: expected [x, y, z]"}),
    [](const ::testing::TestParamInfo<Mutation>& p) { return std::string(p.param.name); });

INSTANTIATE_TEST_SUITE_P(BuildList, ContentCheckMutationTest,
                         ::testing::Values(Mutation{"Empty", "settings/build.json", "[\"Splash\", \"Menu\", \"Arena\"]",
                                                    "[]", "the build list is empty"}),
                         [](const ::testing::TestParamInfo<Mutation>& p) { return std::string(p.param.name); });

// Moving the key at 0.5 to 0 makes it collide with the key already there, hence "duplicate". The
// clip is 1 s long, so an event at 1.25 falls outside it. The last two cases insert clip names
// into the controller, and the problem is expected against the controller's file; in the blend,
// "Wave" exists, so only motions[1] is wrong.
INSTANTIATE_TEST_SUITE_P(
    Clips, ContentCheckMutationTest,
    ::testing::Values(Mutation{"UnknownBone", "animations/Wave.json", "mixamorig:RightArm", "mixamorig:RightWing",
                               "bones.mixamorig:RightWing: unknown bone 'mixamorig:RightWing'"},
                      Mutation{"KeysOutOfOrder", "animations/Wave.json", "\"t\": 0.5", "\"t\": 0",
                               "rotation[1].t: duplicate key time 0"},
                      Mutation{"EventPastTheEnd", "animations/Wave.json", "\"time\": 0.25", "\"time\": 1.25",
                               "events[0].time: 1.25 s is outside the clip"},
                      Mutation{"StateClipMissing", "animators/Door.json", "\"name\": \"Opening\",",
                               "\"name\": \"Opening\", \"clip\": \"Door_Swing\",",
                               "layers[0].states[1].clip: no clip 'Door_Swing' in content/animations"},
                      Mutation{"BlendClipMissing", "animators/Door.json", "\"name\": \"Opening\",",
                               "\"name\": \"Opening\", \"blend\": {\"parameter\": \"Ajar\", \"motions\": "
                               "[{\"clip\": \"Wave\", \"threshold\": 0}, {\"clip\": \"Swing\", \"threshold\": 1}]},",
                               "blend.motions[1].clip: no clip 'Swing'"}),
    [](const ::testing::TestParamInfo<Mutation>& p) { return std::string(p.param.name); });

TEST(ContentCheckTest, EveryProblemOfABadClipIsListedAtOnce) {
  MutatedContent broken(kFixture, "ClipProblems", "animations/Wave.json", "\"length\": 1, \"loop\": true,",
                        "\"length\": 1, \"loop\": 1, \"speed\": 2,");
  RuntimeOptions o;
  o.contentRoot = broken.Root();
  std::vector<std::string> got;
  for (const ContentError& p : CheckContent(o)) got.push_back(p.path + ": " + p.message);
  // Comparing whole vectors fixes both number and order: the unknown key comes first although
  // "speed" stands after "loop" in the file.
  EXPECT_EQ(got,
            (std::vector<std::string>{"speed: unknown key", "loop: expected true or false, found a whole number"}));
}

TEST(ContentCheckTest, TheFixtureHasNoProblems) {
  RuntimeOptions o;
  o.contentRoot = kFixture.string();
  // An empty problem list would also come from a checker that visited nothing, so the count is
  // compared as well: 3 + 1 + 1 + 2 + 1 = 8. Adding a file to the fixture changes it.
  int checked = 0;
  std::vector<ContentError> problems = CheckContent(o, &checked);
  std::string all;
  for (const ContentError& p : problems) all += p.ToString() + "\n";
  EXPECT_TRUE(problems.empty()) << all;
  EXPECT_EQ(checked, 8) << "three scenes, the prefab, the controller, two settings and the clip";
}

TEST(ContentRuntimeLoadTest, AnOversizedLevelFailsToLoadInTheGameAndTheFailureIsKept) {
  MutatedContent broken(kFixture, "Oversized", "scenes/Arena.json", "\"size\": [2, 1, 1]", "\"size\": [1e9, 1, 1]");
  Game game{GameOptions{.consoleLog = false}};
  RuntimeOptions o;
  o.contentRoot = broken.Root();
  ContentError e;
  // Installing succeeds with the bad level in place; the size only matters once that scene is
  // loaded.
  ASSERT_TRUE(InstallContent(game, o, &e)) << e.ToString();
  // Indices count from 0 in the build list Splash, Menu, Arena, so 2 is Arena and 0 below is
  // Splash.
  SceneManager::Of(game).LoadScene(2);
  game.Frame();
  EXPECT_EQ(game.FindScene("Arena"), nullptr) << "nothing of the scene stays";
  EXPECT_FALSE(Navigation(game)->HasMesh()) << "no mesh was attempted";
  ASSERT_TRUE(Content(game)->LoadFailure().has_value());
  EXPECT_NE(Content(game)->LoadFailure()->ToString().find("Arena.json"), std::string::npos);

  // The first failure is the one kept.
  SceneManager::Of(game).LoadScene(0);
  game.Frame();
  EXPECT_NE(game.FindScene("Splash"), nullptr);
  // Splash has loaded by now, and that success must not clear the earlier failure either.
  EXPECT_NE(Content(game)->LoadFailure()->ToString().find("Arena.json"), std::string::npos);
}

}  // namespace
}  // namespace bh::test
