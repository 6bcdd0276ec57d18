/*
 * Writes small scene and prefab files into a temporary content folder, loads them with SceneLoader
 * into a real Game and inspects the objects, fields and references that result. A test first puts
 * its files in place with Write, then calls Loader, which opens the library on the folder and
 * builds the loader over the fixture's game and registry. Flow, Health and Wave exist to give the
 * loader fields of different kinds to fill. For refused files the tests check the reported file,
 * path and message, and that the target scene stays empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/PlatformComponents.h"
#include "content/SceneLoader.h"
#include "platform/ui/RectTransform.h"

namespace bh::test {
namespace {

enum class Side { Right = 0, Left = 1 };

// Not a component but a plain struct, filled as an element of Flow::Patches. Both handles are
// written in the file as object paths, one yielding the object and the other its transform.
struct Wave {
  Handle<GameObject> group;
  float delay = 0;
  Side side = Side::Right;
  Handle<Transform> point;
  // These strings are the keys used in the files. A key that is not described is refused, as the
  // UnknownField case shows for Health, so a new field has to be added here before a scene can set
  // it.
  static void DescribeFields(FieldBuilder<Wave>& f) {
    f("group", &Wave::group)("delay", &Wave::delay)("side", &Wave::side)("point", &Wave::point);
  }
};

class Flow : public Component {
  BH_COMPONENT(Flow, Component)
 public:
  std::vector<Wave> Patches;
  int reward = 120;
  Color tint;
  Handle<GameObject> bullet;
  // Left out of DescribeFields on purpose of the check: only Awake sets it. It turns true only if
  // Patches was filled and its first group already pointed to an object when Awake ran.
  bool awokeWithPatches = false;
  void Awake() override { awokeWithPatches = !Patches.empty() && Patches[0].group; }
  static void DescribeFields(FieldBuilder<Flow>& f) {
    f("Patches", &Flow::Patches)("reward", &Flow::reward)("tint", &Flow::tint)("bullet", &Flow::bullet);
  }
};

class Health : public Component {
  BH_COMPONENT(Health, Component)
 public:
  // A file that gives no health leaves this 100 in place; the test of spawned copies relies on it.
  float health = 100;
  // The file names an object, and that object must carry a Flow, otherwise the load fails as in
  // WrongComponentReference.
  Handle<Flow> flow;
  static void DescribeFields(FieldBuilder<Health>& f) { f("health", &Health::health)("flow", &Health::flow); }
};

}  // namespace
}  // namespace bh::test

// Gives the names that files may use for Side. The numbers repeat those of the enumeration and
// must be kept in step with it: "Left" loads as Side::Left, while "Up" is refused.
BH_ENUM_NAMES(bh::test::Side, {"Right", 0}, {"Left", 1});

namespace bh::test {
namespace {

class SceneLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together give each test its own folder, so test processes running
    // at the same time do not delete each other's files. A parameterised test has a slash in its
    // name, which makes the folder one level deeper; create_directories below makes the missing
    // parents.
    root = std::filesystem::temp_directory_path() / ("bh-content-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that ended before TearDown may have left files under the
    // same name.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "scenes");
    std::filesystem::create_directories(root / "prefabs");
    // Registration has to come before any load, because a component name the registry does not
    // know makes the file fail.
    registry.Register<Flow>();
    registry.Register<Health>();
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // The stream is a temporary, so the file is flushed and closed when the statement ends and the
  // next line can already read it. Writing to an existing name replaces its whole text.
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root / rel) << text; }
  // Each call opens the library again and replaces the loader, so a reference from an earlier call
  // is dead afterwards. A library that fails to open is recorded as a test failure, but the loader
  // is still built.
  SceneLoader& Loader() {
    ContentError e;
    EXPECT_TRUE(library.Open(root.string(), &e)) << e.ToString();
    // The hook turns layer names into numbers: "enemy" is 14, and any other name gives -1, which
    // the loader reports as an unknown layer.
    loader = std::make_unique<SceneLoader>(game, library, registry,
                                           LoadHooks{[](std::string_view n) { return n == "enemy" ? 14 : -1; }});
    return *loader;
  }

  std::filesystem::path root;
  Game game{GameOptions{.consoleLog = false}};
  ComponentRegistry registry;
  ContentLibrary library;
  // Declared last so that it is destroyed first, before the library, registry and game it was
  // built with.
  std::unique_ptr<SceneLoader> loader;
};

// Patches names "Level 1/Wave 1" and "Level 1/Cover A", which come later in the text than the
// reference itself, so references can be resolved only after the objects have been created. The
// soldier sits in an inactive group and changes just the health of the component its prefab
// brings.
const char* kLevel = R"({
  "name": "Desert",
  "objects": [
    {"name": "Level 1", "components": [{"component": "Flow", "reward": 300, "tint": "#ff000080",
       "bullet": {"prefab": "Bullet"},
       "Patches": [{"group": "Level 1/Wave 1", "delay": 1.5, "side": "Left", "point": "Level 1/Cover A"}]}],
     "children": [
       {"name": "Cover A", "position": [1, 0, 2]},
       {"name": "Wave 1", "active": false, "children": [
          {"name": "Soldier", "prefab": "Soldier", "position": [5, 0, 5], "layer": "enemy",
           "components": [{"component": "Health", "health": 50}]}
       ]}
     ]}
  ]})";

// An explicit null is accepted for a reference. No health is given here, so a soldier has the
// default 100 unless the scene overrides it.
const char* kSoldier = R"({"name": "Soldier", "tag": "Enemy",
  "components": [{"component": "Health", "flow": null}],
  "children": [{"name": "ShootTarget", "position": [0, 1.5, 0]}]})";

const char* kBullet = R"({"name": "Bullet", "components": []})";

TEST_F(SceneLoaderTest, LoadsObjectsFieldsPrefabsAndReferences) {
  Write("scenes/Desert.json", kLevel);
  Write("prefabs/Soldier.json", kSoldier);
  Write("prefabs/Bullet.json", kBullet);
  Scene& scene = game.CreateScene("Desert");
  ContentError e;
  ASSERT_TRUE(Loader().LoadScene("Desert", scene, &e)) << e.ToString();

  GameObject* level = game.Find("Level 1");
  ASSERT_NE(level, nullptr);
  auto* flow = level->GetComponent<Flow>();
  EXPECT_EQ(flow->reward, 300);
  // The last two digits of "#ff000080" are the alpha: hex 80 is 128, and 128 / 255 is about 0.502.
  EXPECT_NEAR(flow->tint.a, 128.0f / 255.0f, 1e-4f);
  ASSERT_EQ(flow->Patches.size(), 1u);
  EXPECT_EQ(flow->Patches[0].side, Side::Left);
  EXPECT_FLOAT_EQ(flow->Patches[0].delay, 1.5f);
  EXPECT_EQ(flow->Patches[0].point->GetPosition(), (Vector3{1, 0, 2}));
  EXPECT_TRUE(flow->awokeWithPatches) << "Awake runs after references are resolved";
  ASSERT_TRUE(flow->bullet);
  // A prefab reference leads to the template, which lives in a scene of its own and not in the
  // level that was loaded.
  EXPECT_EQ(flow->bullet->GetScene(), &game.TemplateScene());

  GameObject* wave = flow->Patches[0].group.Get();
  EXPECT_FALSE(wave->ActiveSelf());
  GameObject* soldier = wave->GetTransform()->Find("Soldier")->GetGameObject();
  EXPECT_EQ(soldier->GetTag(), "Enemy") << "kept from the prefab";
  EXPECT_EQ(soldier->GetLayer(), 14) << "layer by name";
  EXPECT_FLOAT_EQ(soldier->GetComponent<Health>()->health, 50.0f) << "instance override of a prefab component";
  EXPECT_EQ(soldier->GetComponents<Health>().size(), 1u);
  EXPECT_NE(soldier->GetTransform()->Find("ShootTarget"), nullptr);
  // The soldier is inside the inactive Wave 1, yet the search has to return its Health and not the
  // one of the prefab template.
  EXPECT_EQ(game.FindObjectOfType<Health>(true), soldier->GetComponent<Health>())
      << "templates are not in the loaded scenes";
}

// A scene file read again with the same text is not parsed again; what is loaded must still
// follow the text as it is now, good or bad.
TEST_F(SceneLoaderTest, ASceneLoadedAgainFollowsItsFileAsItIsNow) {
  // The argument is pasted in as raw JSON, so a caller can pass a number or, with its own quotes,
  // a string of the wrong type.
  const auto withReward = [](const std::string& reward) {
    return R"({"objects": [{"name": "Level 1", "components": [{"component": "Flow", "reward": )" + reward + "}]}]}";
  };
  Write("scenes/Again.json", withReward("300"));
  // One loader serves the whole test. Calling Loader() again would build a new one, and nothing
  // remembered from the earlier text would be put to the test.
  SceneLoader& loader = Loader();
  // Returns the reward that was loaded, or -1 if the load was refused. The scene is unloaded after
  // a success so that the next Find("Level 1") cannot return the object of an earlier load.
  const auto load = [&](const char* sceneName) -> int {
    Scene& scene = game.CreateScene(sceneName);
    ContentError e;
    if (!loader.LoadScene("Again", scene, &e)) return -1;
    const int reward = game.Find("Level 1")->GetComponent<Flow>()->reward;
    game.UnloadScene(scene);
    return reward;
  };
  EXPECT_EQ(load("first"), 300);
  EXPECT_EQ(load("same text"), 300);
  Write("scenes/Again.json", withReward("450"));
  EXPECT_EQ(load("changed"), 450);
  Write("scenes/Again.json", withReward("\"lots\""));
  EXPECT_EQ(load("wrong type"), -1);
  Write("scenes/Again.json", "{\"objects\": [");
  EXPECT_EQ(load("not json"), -1);
  Write("scenes/Again.json", withReward("300"));
  EXPECT_EQ(load("back"), 300) << "the first text again, after a failed parse";
}

TEST_F(SceneLoaderTest, PrefabInstanceChildrenNamedLikeThePrefabsChangeThoseChildren) {
  // The soldier's inner child refers to an object of the scene, which only the scene can name.
  Write("prefabs/Soldier.json", R"({"name": "Soldier",
    "children": [{"name": "Body", "children": [{"name": "Gun", "components": [{"component": "Health", "health": 10}]}]}]})");
  // Children are matched by name at each depth: Body and Gun exist in the prefab and are changed
  // in place, while Scope and Extra have no counterpart and are added.
  Write("scenes/Desert.json", R"({"objects": [
    {"name": "Flow", "components": [{"component": "Flow"}]},
    {"name": "Player", "prefab": "Soldier", "children": [
      {"name": "Body", "position": [0, 1, 0], "children": [
        {"name": "Gun", "components": [{"component": "Health", "flow": "Flow"}]},
        {"name": "Scope"}]},
      {"name": "Extra"}]}]})");
  Scene& scene = game.CreateScene("Desert");
  ContentError e;
  ASSERT_TRUE(Loader().LoadScene("Desert", scene, &e)) << e.ToString();
  Transform* player = game.Find("Player")->GetTransform();
  ASSERT_EQ(player->GetChildCount(), 2) << "Body changed in place, Extra added";
  Transform* body = player->Find("Body");
  EXPECT_EQ(body->GetLocalPosition(), (Vector3{0, 1, 0}));
  ASSERT_EQ(body->GetChildCount(), 2);
  auto guns = body->Find("Gun")->GetGameObject()->GetComponents<Health>();
  ASSERT_EQ(guns.size(), 1u) << "the prefab's component takes the fields, no second one";
  // The scene's Gun sets only flow, so the prefab's 10 remains: an override works field by field
  // and does not reset the component.
  EXPECT_FLOAT_EQ(guns[0]->health, 10.0f);
  EXPECT_EQ(guns[0]->flow.Get(), game.Find("Flow")->GetComponent<Flow>());
  EXPECT_NE(body->Find("Scope"), nullptr);
}

struct BadCase {
  const char* name;
  const char* scene;
  // Compared exactly, unlike the message, which only has to contain its text. It is empty when the
  // text is not valid JSON, since there is no parsed document to point into.
  const char* expectedPath;
  const char* expectedMessage;
};

// Adds the parameter to the existing fixture through WithParamInterface. TestWithParam would bring
// in ::testing::Test a second time, as SceneLoaderTest already derives from it.
class SceneLoaderErrorTest : public SceneLoaderTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SceneLoaderErrorTest, BadFileFailsWholeWithFilePathAndExpectation) {
  const BadCase& c = GetParam();
  Write("scenes/Bad.json", c.scene);
  Write("prefabs/Soldier.json", kSoldier);
  Scene& scene = game.CreateScene("Bad");
  ContentError e;
  EXPECT_FALSE(Loader().LoadScene("Bad", scene, &e));
  EXPECT_NE(e.file.find("Bad.json"), std::string::npos) << e.ToString();
  EXPECT_EQ(e.path, c.expectedPath) << e.ToString();
  EXPECT_NE(e.message.find(c.expectedMessage), std::string::npos) << e.ToString();
  // The scene itself was created before the load and remains, but without objects. This also
  // covers files whose first object is good, such as DuplicateId, where only objects[1] is wrong.
  EXPECT_EQ(scene.RootCount(), 0) << "nothing is left half-loaded";
  EXPECT_EQ(game.FindObjectOfType<Health>(true), nullptr);
}

// Several integers are chosen for what they become when cut to 32 bits. 4294967296 is 2^32 and
// would turn into 0, a valid Side; 4294967310 is 2^32 + 14 and would turn into layer 14. Both must
// be refused by their full value. 18446744073709551615 is 2^64 - 1, which fits an unsigned 64-bit
// number but not an int. In WrongNestedType the first patch is fine, so the path has to say
// Patches[1].
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneLoaderErrorTest,
    ::testing::Values(
        BadCase{"BadJson", R"({"objects": [ {"name": "A",, } ]})", "", "not valid JSON"},
        BadCase{"UnknownComponent", R"({"objects": [{"name": "A", "components": [{"component": "Nope"}]}]})",
                "objects[0].components[0].component", "unknown component type 'Nope'"},
        BadCase{"UnknownField", R"({"objects": [{"name": "A", "components": [{"component": "Health", "helth": 3}]}]})",
                "objects[0].components[0].helth", "has no field 'helth'"},
        BadCase{"WrongType", R"({"objects": [{"name": "A", "components": [{"component": "Flow", "reward": "lots"}]}]})",
                "objects[0].components[0].reward", "expected an integer"},
        BadCase{
            "WrongNestedType",
            R"({"objects": [{"name": "A", "components": [{"component": "Flow", "Patches": [{"delay": 1}, {"side": "Up"}]}]}]})",
            "objects[0].components[0].Patches[1].side", "'Up' is not a Side"},
        BadCase{
            "DanglingReference",
            R"({"objects": [{"name": "A", "components": [{"component": "Flow", "Patches": [{"group": "A/Missing"}]}]}]})",
            "objects[0].components[0].Patches[0].group", "no object at path 'A/Missing'"},
        BadCase{
            "WrongComponentReference",
            R"({"objects": [{"name": "A", "children": [{"name": "B"}], "components": [{"component": "Health", "flow": "A/B"}]}]})",
            "objects[0].components[0].flow", "has no Flow component"},
        BadCase{"DuplicateId", R"({"objects": [{"name": "A", "id": "x"}, {"name": "B", "id": "x"}]})", "objects[1].id",
                "duplicate id 'x'"},
        BadCase{"UnknownPrefab", R"({"objects": [{"name": "A", "children": [{"prefab": "Tank"}]}]})",
                "objects[0].children[0].prefab", "no prefab named 'Tank'"},
        BadCase{"UnknownLayer", R"({"objects": [{"name": "A", "layer": "Lava"}]})", "objects[0].layer",
                "known layer name"},
        BadCase{"MissingName", R"({"objects": [{"components": []}]})", "objects[0].name", "needs a name"},
        // Numbers that do not fit: too large for a double, for a float, for an int, for an enumeration, for a layer.
        BadCase{"NumberTooLargeForADouble",
                R"({"objects": [{"name": "A", "components": [{"component": "Health", "health": 1e999}]}]})", "",
                "not valid JSON"},
        BadCase{"NumberTooLargeForAFloat",
                R"({"objects": [{"name": "A", "components": [{"component": "Health", "health": -1e300}]}]})",
                "objects[0].components[0].health", "out of range"},
        BadCase{"VectorComponentTooLarge", R"({"objects": [{"name": "A", "position": {"x": 1e300}}]})",
                "objects[0].position", "expected [x, y, z]"},
        BadCase{
            "IntegerTooLarge",
            R"({"objects": [{"name": "A", "components": [{"component": "Flow", "reward": 18446744073709551615}]}]})",
            "objects[0].components[0].reward", "out of range"},
        BadCase{
            "EnumIntegerTooLarge",
            R"({"objects": [{"name": "A", "components": [{"component": "Flow", "Patches": [{"side": 4294967296}]}]}]})",
            "objects[0].components[0].Patches[0].side", "is not a value of Side"},
        BadCase{"LayerThatWrapsToAValidOne", R"({"objects": [{"name": "A", "layer": 4294967310}]})", "objects[0].layer",
                "layer number 0..31"},
        // Transforms beyond what physics and the navigation mesh can work with.
        BadCase{"HugeScale", R"({"objects": [{"name": "Cover", "scale": [1, -1e9, 1]}]})", "objects[0].scale",
                "out of range"},
        BadCase{"FarPosition", R"({"objects": [{"name": "A", "children": [{"name": "B", "position": [0, 0, 2e4]}]}]})",
                "objects[0].children[0].position", "out of range"},
        BadCase{"EnvironmentFlagNotABoolean", R"({"environment": "yes", "objects": []})", "environment",
                "true or false"}),
    [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

// An object description nested 'levels' deep through "children", innermost a Health component.
std::string Nested(int levels) {
  // Nested(1) is one "N" around the leaf, so the chain holds levels + 1 objects. Given
  // kMaxObjectNesting it is still accepted, which means the limit counts the steps down from the
  // outermost object. Loops build the text, so even 10000 levels need no recursion here.
  std::string text;
  for (int i = 0; i < levels; ++i) text += R"({"name": "N", "children": [)";
  text += R"({"name": "Leaf", "components": [{"component": "Health"}]})";
  for (int i = 0; i < levels; ++i) text += "]}";
  return text;
}

TEST_F(SceneLoaderTest, NestingIsLimitedAndADeeperFileIsRefusedWhole) {
  Write("scenes/Deepest.json", R"({"objects": [)" + Nested(kMaxObjectNesting) + "]}");
  Write("scenes/Deep.json", R"({"objects": [)" + Nested(10000) + "]}");
  Write("prefabs/Tower.json", Nested(10000));
  Write("scenes/Towers.json", R"({"objects": [{"name": "T", "prefab": "Tower"}]})");
  Loader();

  Scene& deepest = game.CreateScene("Deepest");
  ContentError e;
  ASSERT_TRUE(loader->LoadScene("Deepest", deepest, &e)) << "the limit itself is allowed: " << e.ToString();
  EXPECT_NE(game.FindObjectOfType<Health>(true), nullptr);
  // Removed at once, because the loop below searches the whole game for a Health and must find
  // none.
  game.DestroyImmediate(deepest.GetRootGameObjects()[0]);

  // The order matters: after the loop e holds the error of "Towers", which the last check needs in
  // order to find the prefab's file in it.
  for (const char* name : {"Deep", "Towers"}) {
    Scene& scene = game.CreateScene(name);
    e = {};
    EXPECT_FALSE(loader->LoadScene(name, scene, &e)) << name;
    EXPECT_NE(e.ToString().find("nest deeper than 64 levels"), std::string::npos) << e.ToString();
    EXPECT_EQ(scene.RootCount(), 0) << name;
    EXPECT_EQ(game.FindObjectOfType<Health>(true), nullptr) << name;
  }
  EXPECT_NE(e.ToString().find("Tower.json"), std::string::npos) << "the prefab's own file is named: " << e.ToString();
}

TEST_F(SceneLoaderTest, NamesSelectAmongKnownContentAndNeverBecomePaths) {
  Write("scenes/Desert.json", R"({"objects": []})");
  Loader();
  EXPECT_TRUE(library.Find(ContentKind::Scene, "Desert"));
  // "City" is merely absent; the others are empty, or carry a folder or an extension. All get the
  // same answer, even those that contain the name of the existing scene.
  for (const char* name : {"../Desert", "Desert.json", "scenes/Desert", "", "City"}) {
    Scene& s = game.CreateScene("x");
    ContentError e;
    EXPECT_FALSE(loader->LoadScene(name, s, &e)) << name;
    EXPECT_NE(e.message.find("no scene named"), std::string::npos);
  }
  EXPECT_FALSE(ContentLibrary::IsValidName("../etc"));
  EXPECT_TRUE(ContentLibrary::IsValidName("Desert Mission 1"));
}

TEST_F(SceneLoaderTest, SpawnedPrefabCopiesAreLiveAndIndependent) {
  Write("prefabs/Soldier.json", kSoldier);
  Loader();
  GameObject* a = loader->Spawn("Soldier", {1, 0, 0}, Quaternion::identity());
  GameObject* b = loader->Spawn("Soldier", {2, 0, 0}, Quaternion::identity());
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->ActiveInHierarchy());
  // The copies must not share a component: b keeps the default 100, where a shared one would read
  // 1.
  a->GetComponent<Health>()->health = 1;
  EXPECT_FLOAT_EQ(b->GetComponent<Health>()->health, 100.0f);
  EXPECT_EQ(loader->Spawn("Nope", {}, Quaternion::identity()), nullptr);
}

// A prefab's template is never laid out; its instances lay their elements out from the anchored
// positions the file gives, also when they are shown only later.
TEST_F(SceneLoaderTest, UiPrefabInstancesPlaceTheirElementsAtTheirAnchoredPositions) {
  // SetUp registers only Flow and Health, so RectTransform and Canvas have to be added before the
  // panel is loaded.
  RegisterPlatformComponents(registry);
  Write("prefabs/Panel.json", R"({"name": "Panel",
    "components": [{"component": "RectTransform"}, {"component": "Canvas"}],
    "children": [
      {"name": "Back", "components": [{"component": "RectTransform", "anchoredPosition": [-500, 300],
                                       "sizeDelta": [100, 40]}]},
      {"name": "Title", "components": [{"component": "RectTransform", "anchorMin": [0, 1], "anchorMax": [0, 1],
                                        "pivot": [0, 1], "anchoredPosition": [150, -20], "sizeDelta": [300, 50]}]}]})");
  Write("scenes/Menu.json", R"({"objects": [{"name": "Shop", "prefab": "Panel", "active": false}]})");
  Scene& scene = game.CreateScene("Menu");
  ContentError e;
  ASSERT_TRUE(Loader().LoadScene("Menu", scene, &e)) << e.ToString();
  ASSERT_EQ(scene.GetRootGameObjects().size(), 1u);
  GameObject* shop = scene.GetRootGameObjects()[0];
  // The scene creates the panel inactive. It is shown only now, and one step gives the layout a
  // chance to run before positions are read.
  shop->SetActive(true);
  game.Step(1);
  for (auto [name, at] : {std::pair{"Back", Vector2(-500, 300)}, std::pair{"Title", Vector2(150, -20)}}) {
    Transform* t = shop->GetTransform()->Find(name);
    ASSERT_NE(t, nullptr) << name;
    RectTransform* rt = t->GetGameObject()->GetComponent<RectTransform>();
    EXPECT_EQ(rt->GetAnchoredPosition(), at) << name;
  }
  // Back gives no anchors or pivot, and its local position is expected to equal the anchored one.
  // Title is tied to the corner (0, 1), so only its anchored position is compared.
  const Vector3 back = shop->GetTransform()->Find("Back")->GetLocalPosition();
  EXPECT_EQ(Vector2(back.x, back.y), Vector2(-500, 300)) << "the element sits where its anchored position says";
}

}  // namespace
}  // namespace bh::test
