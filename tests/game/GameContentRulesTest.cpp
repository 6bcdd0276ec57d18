/*
 * Tests the rules the game adds to the general content check. Each case copies the shipped
 * content, removes, edits or adds one file, registers the rules with AddGameContentRules and then
 * looks for the expected wording in what CheckContent reports. As the starting point is the
 * shipped content and not a fixture, a renamed mission, weapon or scene there has to be followed
 * here.
 */
#include "game/GameContentRules.h"

#include <gtest/gtest.h>

#include "content/ContentCheck.h"
#include "support/MutatedContent.h"

namespace bh::test {
namespace {

const std::filesystem::path kShipped = std::filesystem::path(BRASSHOLD_SOURCE_DIR) / "content";

// Something a fresh start needs, taken away from a copy of the shipped content.
struct Missing {
  const char* name;
  const char* file;
  // Spans several lines in some cases, with the line breaks and indentation of the shipped file.
  const char* from;
  // Null and an empty string differ: null takes the whole file away, while "" only deletes the
  // matched text, as in DesertNotAnEnvironment.
  const char* to;  // null: the file is removed; with an empty 'from', a new file
  const char* expected;
};

class GameContentRulesTest : public ::testing::TestWithParam<Missing> {};

TEST_P(GameContentRulesTest, TheCheckerRefusesContentAFreshStartCannotPlay) {
  const Missing& m = GetParam();
  MutatedContent content(kShipped, m.name, m.file, m.from, m.to);
  RuntimeOptions o;
  o.contentRoot = content.Root();
  // Has to run before CheckContent, which receives the added rules through these options.
  AddGameContentRules(o);
  std::string all;
  for (const ContentError& p : CheckContent(o)) all += p.ToString() + "\n";
  // The search covers the joined text of all problems and not just those of the changed file,
  // because a rule may report elsewhere: shortening a level list in Desert.json is reported
  // against Menu.json.
  EXPECT_NE(all.find(m.expected), std::string::npos) << all;
}

// The weapon cases count from 0, so weapon 9 is the tenth. The soldier's list has 10 weapons and
// the shop's catalogue 9, the Rocket Launcher of type RPG being the accepted extra. That is why
// CatalogueLongerThanTheWeaponList adds two entries: one would only make it 10 against 10, while
// two give 11, more than the soldier has. Changing the type of the extra weapon to Sniper is
// enough to have it reported. In the menu case, dropping "Level 3" leaves 2 levels for 3 buttons.
INSTANTIATE_TEST_SUITE_P(
    Cases, GameContentRulesTest,
    ::testing::Values(
        Missing{"NoDesert", "scenes/Desert.json", "", nullptr,
                "missing: the environment scene 'Desert' that a fresh save plays"},
        Missing{"DesertNotAnEnvironment", "scenes/Desert.json", "\"environment\": true,", "",
                "Desert.json: environment: 'Desert' is the environment a fresh save plays and must be marked"},
        Missing{"NoDefaultMission", "scenes/Desert.json", "\"MissionName\": \"Desert Mission 1\"",
                "\"MissionName\": \"Other\"", "needs the mission \"Desert Mission 1\""},
        Missing{"NoTutorialLevel", "scenes/Desert.json", "\"TutorialLevel\": \"Tutorial Level\"",
                "\"TutorialLevel\": null", "needs its TutorialLevel"},
        Missing{"EnvironmentWithoutLevelBridge", "scenes/Forest.json", "", R"({"environment": true, "objects": []})",
                "Forest.json: an environment scene needs a LevelBridge"},
        Missing{"MenuLevelsDisagreeWithTheEnvironment", "scenes/Desert.json",
                "\"Level 2\",\n                \"Level 3\"", "\"Level 2\"",
                "Menu.json: modes[0].environments[0].Levels: 3 level buttons, but mission 0 of 'Desert' has 2 levels"},
        Missing{"MenuModeInAnUnknownEnvironment", "scenes/Menu.json", "\"environmentName\": \"Forest\"",
                "\"environmentName\": \"Jungle\"", "'Jungle' is not an environment scene with a LevelBridge"},
        Missing{"MenuModeBeyondTheBridgesMissions", "scenes/Menu.json", "\"missionIndex\": 1", "\"missionIndex\": 5",
                "modes[1].missionIndex: 5 names no mission of the LevelBridge of 'Forest'"},
        Missing{"ShortBuildList", "settings/build.json", "\"Menu\", \"Gameplay\"", "\"Menu\"",
                "the build list names 2 scenes; the game needs 3"},
        Missing{"GameplayPosingAsEnvironment", "scenes/Gameplay.json", "{", "{\"environment\": true, ",
                "'Gameplay' is marked as an environment, which a build-list scene cannot be"},
        Missing{
            "NoEnvironmentLoader", "scenes/Gameplay.json",
            "\"components\": [\n    {\n     \"component\": \"LoadAditiveSceneController\",\n     \"loadingScreen\": "
            "\"Loading Canvas/Loading Screen\",\n     \"fillImage\": \"Loading Canvas/Loading Screen/Bar\"\n    }\n   "
            "]",
            "\"components\": []", "the gameplay scene (build index 2) needs a LoadAditiveSceneController"},
        // The shop's catalogue and the soldier's weapon list name the same weapons in the same order.
        Missing{"WeaponListOutOfOrder", "prefabs/Player Soldier.json", "\"weaponName\": \"Carbine\"",
                "\"weaponName\": \"Battle Rifle\"",
                "Menu.json: Weapon Shop Panel.WeaponSelectionManager.weapons: weapon 1 is 'Carbine' in the shop's "
                "catalogue but 'Battle Rifle' in the soldier's weapon list"},
        Missing{"CatalogueLongerThanTheWeaponList", "prefabs/Weapon Shop Panel.json", "\"Magzine\": 0.1\n    }",
                "\"Magzine\": 0.1\n    }, {\"weaponName\": \"A\"}, {\"weaponName\": \"B\"}",
                "Gameplay.json: Player.PlayerControllerBrasshold.allWeapons: the soldier's weapon list has 10 "
                "weapons, fewer than the 11 of the shop's catalogue"},
        Missing{"WeaponListSellsMoreThanTheShop", "prefabs/Player Soldier.json",
                "\"weaponName\": \"Rocket Launcher\", \"weaponType\": \"RPG\"",
                "\"weaponName\": \"Rocket Launcher\", \"weaponType\": \"Sniper\"",
                "weapon 9 ('Rocket Launcher') of the soldier's weapon list is not in the shop's catalogue"}),
    [](const ::testing::TestParamInfo<Missing>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace bh::test
