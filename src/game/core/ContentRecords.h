#pragma once
// The authored records of the game's content: modes, environments, levels, waves, camera framings,
// chapter ad lists and weapons, with the enumerations they use. Scenes hold them in the components
// that use them.
#include <string>
#include <vector>

#include "platform/core/GameEvent.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/math/Math.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace bh {

enum class ShelterType { Standing = 0, Sitting = 1, none = -1 };
enum class ShelterDirection { Right = 0, Left = 1 };
enum class EnvironmentScene { Desert = 0, City = 1, ArabianDesert = 2, Forest = 3, Forest_Train = 4 };
enum class WeaponType { None = -1, Rifle = 0, Shotgun = 1, RPG = 2, Sniper = 3, StrikerShotgun = 4 };
enum class WeaponCategory { Assault = 0, Shotgun = 1, Sniper = 2 };
enum class WeaponLockType {
  none = 0,
  Cash = 1,
  Gold = 2,
  Ads = 3,
  Cash_And_Ads = 4,
  Gold_And_Ads = 5,
  Cash_And_Gold = 6
};
enum class WeaponSlot { Slot1 = 1, Slot2 = 2 };

/// One wave of a level.
struct EnemyPatch {
  /// The wave's group; each direct child is one enemy. Hidden until the wave is activated.
  Handle<GameObject> enemyPatch;
  /// Seconds from the start of the wave to the group being shown.
  float PatchActiveDelay = 0.0f;
  /// The shelter the player moves to for this wave (position and facing).
  Handle<Transform> playerPosition;
  ShelterType shelterType = ShelterType::Standing;
  ShelterDirection shelterDirection = ShelterDirection::Right;
  /// A rescue task: the player must not fire until the task resolves.
  bool istask = false;
  std::vector<Handle<Transform>> taskenemiesTarget;
  /// Tutorial popup shown for this wave; empty for none.
  std::string TutorialID;
  GameEvent OnReached;
  GameEvent OnCompletePatch;
  std::string taskCompleteText;
  std::string taskFailedText;

  static void DescribeFields(FieldBuilder<EnemyPatch>& f) {
    f("enemyPatch", &EnemyPatch::enemyPatch)("PatchActiveDelay", &EnemyPatch::PatchActiveDelay)(
        "playerPosition", &EnemyPatch::playerPosition)("shelterType", &EnemyPatch::shelterType)(
        "shelterDirection", &EnemyPatch::shelterDirection)("istask", &EnemyPatch::istask)(
        "taskenemiesTarget", &EnemyPatch::taskenemiesTarget)("TutorialID", &EnemyPatch::TutorialID)(
        "OnReached", &EnemyPatch::OnReached)("OnCompletePatch", &EnemyPatch::OnCompletePatch)(
        "taskCompleteText", &EnemyPatch::taskCompleteText)("taskFailedText", &EnemyPatch::taskFailedText);
  }
};

/// One level's button in the menu: its name and the parts of the button that show its state.
struct LevelsData {
  std::string levelName;
  Handle<Text> levelNameText;
  Handle<Image> nameBar;
  Handle<Image> levelIcon;
  /// Sprite the level's icon shows.
  std::string levelIconSprite;
  Handle<Image> LevelImage;
  Handle<Image> fillProgressBar1;
  Handle<Image> fillProgressBar2;
  Handle<GameObject> lockIcon;

  static void DescribeFields(FieldBuilder<LevelsData>& f) {
    f("levelName", &LevelsData::levelName)("levelNameText", &LevelsData::levelNameText)(
        "nameBar", &LevelsData::nameBar)("levelIcon", &LevelsData::levelIcon)(
        "levelIconSprite", &LevelsData::levelIconSprite)("LevelImage", &LevelsData::LevelImage)(
        "fillProgressBar1", &LevelsData::fillProgressBar1)("fillProgressBar2", &LevelsData::fillProgressBar2)(
        "lockIcon", &LevelsData::lockIcon);
  }
};

/// One environment of a mode: the scene played, its enemies' health and its levels in play order.
struct EnvironmentData {
  /// Saved as the selected environment, used in progress keys, and the scene loaded for play.
  std::string environmentName;
  EnvironmentScene environmentScene = EnvironmentScene::Desert;
  /// Nominal level count; the count used everywhere is the length of Levels.
  int totalLevels = 10;
  /// Starting health of ordinary soldiers and of the special soldier here.
  float normalEnemyHealth = 150.0f;
  float specialEnemyHealth = 200.0f;
  std::vector<LevelsData> Levels;

  static void DescribeFields(FieldBuilder<EnvironmentData>& f) {
    f("environmentName", &EnvironmentData::environmentName)("environmentScene", &EnvironmentData::environmentScene)(
        "totalLevels", &EnvironmentData::totalLevels)("normalEnemyHealth", &EnvironmentData::normalEnemyHealth)(
        "specialEnemyHealth", &EnvironmentData::specialEnemyHealth)("Levels", &EnvironmentData::Levels);
  }
};

/// One mode (mission) of the menu's ordered list, each unlocked by finishing the one before.
struct ModeData {
  /// Saved as the selected mode; part of progress keys.
  std::string modeName;
  /// Which entry of an environment's LevelBridge missions this mode plays.
  int missionIndex = 0;
  Handle<GameObject> SelectedImage;
  Handle<Text> missionHeadingText;
  Handle<GameObject> CompleteCheck;
  Handle<GameObject> lockIcon;
  std::vector<EnvironmentData> environments;

  static void DescribeFields(FieldBuilder<ModeData>& f) {
    f("modeName", &ModeData::modeName)("missionIndex", &ModeData::missionIndex)(
        "SelectedImage", &ModeData::SelectedImage)("missionHeadingText", &ModeData::missionHeadingText)(
        "CompleteCheck", &ModeData::CompleteCheck)("lockIcon", &ModeData::lockIcon)("environments",
                                                                                    &ModeData::environments);
  }
};

/// One entry of a level bridge's missions: the level objects of one mode, in play order.
struct Missions {
  std::string MissionName;
  std::vector<Handle<GameObject>> Levels;
  static void DescribeFields(FieldBuilder<Missions>& f) {
    f("MissionName", &Missions::MissionName)("Levels", &Missions::Levels);
  }
};

/// Levels of a chapter (mode) after whose victory an interstitial is shown (1-based numbers).
struct ChapterAdConfig {
  std::string ChapterName;
  std::vector<int> AdLevels;
  static void DescribeFields(FieldBuilder<ChapterAdConfig>& f) {
    f("ChapterName", &ChapterAdConfig::ChapterName)("AdLevels", &ChapterAdConfig::AdLevels);
  }
};

/// Follow-camera framings of the player by shelter height and side.
struct CameraSetting {
  Vector3 DefaultVectorShoulderOffset;
  Vector3 DefaultVectorTrackedObjectOffset;
  Vector3 LeftSittingShoulderOffset;
  Vector3 LeftSittingTrackedObjectOffset;
  Vector3 RightSittingShoulderOffset;
  Vector3 RightSittingTrackedObjectOffset;
  Vector3 LeftStandingShoulderOffset;
  Vector3 LeftStandingTrackedObjectOffset;
  Vector3 RightStandingShoulderOffset;
  Vector3 RightStandingTrackedObjectOffset;
  static void DescribeFields(FieldBuilder<CameraSetting>& f) {
    f("DefaultVectorShoulderOffset", &CameraSetting::DefaultVectorShoulderOffset)(
        "DefaultVectorTrackedObjectOffset", &CameraSetting::DefaultVectorTrackedObjectOffset)(
        "LeftSittingShoulderOffset", &CameraSetting::LeftSittingShoulderOffset)(
        "LeftSittingTrackedObjectOffset", &CameraSetting::LeftSittingTrackedObjectOffset)(
        "RightSittingShoulderOffset", &CameraSetting::RightSittingShoulderOffset)(
        "RightSittingTrackedObjectOffset", &CameraSetting::RightSittingTrackedObjectOffset)(
        "LeftStandingShoulderOffset", &CameraSetting::LeftStandingShoulderOffset)(
        "LeftStandingTrackedObjectOffset", &CameraSetting::LeftStandingTrackedObjectOffset)(
        "RightStandingShoulderOffset", &CameraSetting::RightStandingShoulderOffset)(
        "RightStandingTrackedObjectOffset", &CameraSetting::RightStandingTrackedObjectOffset);
  }
};

/// One weapon the soldier can hold in a level: the model in the hands (carrying its gun), the
/// model on the back while another weapon is held, and the icon of its slot button.
struct WeaponData {
  std::string weaponName;
  WeaponType weaponType = WeaponType::Rifle;
  Handle<GameObject> weaponObject;
  Handle<GameObject> dummyBackObject;
  /// Sprite name of the slot button.
  std::string icon;
  static void DescribeFields(FieldBuilder<WeaponData>& f) {
    f("weaponName", &WeaponData::weaponName)("weaponType", &WeaponData::weaponType)(
        "weaponObject", &WeaponData::weaponObject)("dummyBackObject", &WeaponData::dummyBackObject)("icon",
                                                                                                    &WeaponData::icon);
  }
};

/// One weapon of the shop's catalogue. Its position in the catalogue is its weapon index
/// everywhere: saved unlock flags and equip indices, analytics names, the soldier's weapon list.
struct Weapon {
  std::string weaponName;
  /// Template of the model shown while the weapon is selected in the shop.
  Handle<GameObject> weaponPrefab;
  /// The price, in cash or in gold (the same number for both) [Limits: >= 0].
  int price = 0;
  /// Lock overlay on the weapon's card.
  Handle<GameObject> Lock;
  /// The loadout slot an equip writes.
  WeaponSlot slot = WeaponSlot::Slot1;
  WeaponCategory category = WeaponCategory::Assault;
  /// How the weapon is unlocked; none once unlocked (in memory).
  WeaponLockType lockType = WeaponLockType::none;
  /// The weapon's card.
  Handle<Button> button;
  /// Fill amounts of the three stat bars [Limits: 0..1].
  float Damage = 0.0f;
  float Power = 0.0f;
  float Magzine = 0.0f;
  static void DescribeFields(FieldBuilder<Weapon>& f) {
    f("weaponName", &Weapon::weaponName)("weaponPrefab", &Weapon::weaponPrefab)("price", &Weapon::price)(
        "Lock", &Weapon::Lock)("slot", &Weapon::slot)("category", &Weapon::category)("lockType", &Weapon::lockType)(
        "button", &Weapon::button)("Damage", &Weapon::Damage)("Power", &Weapon::Power)("Magzine", &Weapon::Magzine);
  }
};

}  // namespace bh

BH_ENUM_NAMES(bh::ShelterType, {"Standing", 0}, {"Sitting", 1}, {"none", -1});
BH_ENUM_NAMES(bh::ShelterDirection, {"Right", 0}, {"Left", 1});
BH_ENUM_NAMES(bh::EnvironmentScene, {"Desert", 0}, {"City", 1}, {"ArabianDesert", 2}, {"Forest", 3},
              {"Forest_Train", 4});
BH_ENUM_NAMES(bh::WeaponType, {"None", -1}, {"Rifle", 0}, {"Shotgun", 1}, {"RPG", 2}, {"Sniper", 3},
              {"StrikerShotgun", 4});
BH_ENUM_NAMES(bh::WeaponCategory, {"Assault", 0}, {"Shotgun", 1}, {"Sniper", 2});
BH_ENUM_NAMES(bh::WeaponLockType, {"none", 0}, {"Cash", 1}, {"Gold", 2}, {"Ads", 3}, {"Cash_And_Ads", 4},
              {"Gold_And_Ads", 5}, {"Cash_And_Gold", 6});
BH_ENUM_NAMES(bh::WeaponSlot, {"Slot1", 1}, {"Slot2", 2});
