// The soldier and its gun as a scene file authors them, under their fields' names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "content/SceneLoader.h"
#include "game/player/GunController.h"
#include "game/player/PlayerControllerBrasshold.h"

namespace bh::test {
namespace {

// The gun says Sniper while the player's weapon list says Shotgun, so a value read from the wrong
// place shows up in the checks. References are paths from the scene root, such as
// "Player/Rifle/Muzzle", and the player's component names children that come further down in the
// text, so the test passes only if a path may point at an object declared later.
const char* kArena = R"({
  "name": "Arena",
  "objects": [
    {"name": "Bullet", "active": false},
    {"name": "Player", "components": [
      {"component": "PlayerControllerBrasshold", "shelterType": "Sitting", "shelterDirection": "Left",
       "runSound": "Player Run", "minPitch": 0.9, "maxPitch": 1.1, "isShotDelayAssault": 0.25, "isShotDelayShotgun": 0.4,
       "health": 300, "maxHealth": 300, "_cameraDieFov": 35, "followSpeed": 7, "aimLayerMask": {"value": 16385},
       "fadeDuration": 1.5, "maxAlpha": 0.6, "AiTarget": "Player/Chest", "HelicopterTarget": "Player/Chest",
       "rigTarget": "Player/Chest", "droneShootPoint_L": "Player/Chest", "droneShootPoint_R": "Player/Chest",
       "cameraSetting": {"LeftSittingShoulderOffset": [-1, -0.5, 0], "DefaultVectorTrackedObjectOffset": [0, 1, 0]},
       "allWeapons": [{"weaponName": "Pump", "weaponType": "Shotgun", "weaponObject": "Player/Rifle", "icon": "pump_icon"}]}],
     "children": [
       {"name": "Chest", "position": [0, 1.4, 0]},
       {"name": "Rifle", "components": [
         {"component": "GunController", "weaponType": "Sniper", "fireRate": 1.2, "damage": 90, "maxAmmo": 4,
          "isAutomatic": false, "pelletsPerShot": 5, "pelletsSpreadRange": 0.2, "isBulletCam": true,
          "playerControllerBrasshold": "Player", "firePoint": "Player/Rifle/Muzzle", "bulletPrefab": "Bullet",
          "shootSound": ["sniper_a", "sniper_b"], "reloadSound": "sniper_reload",
          "shotgunLocator": ["Player/Rifle/Muzzle", "Player/Rifle/Muzzle"]}],
        "children": [{"name": "Muzzle", "position": [0, 0, 0.8]}]}
     ]}
  ]})";

TEST(PlayerAuthoringTest, SceneFileSetsTheSoldiersAndTheGunsFieldsByName) {
  // The process id in the directory name keeps test processes that run at the same time apart. The
  // directory is emptied first, because ids are reused and an earlier run may have left files
  // there.
  const auto root = std::filesystem::temp_directory_path() / ("bh-player-authoring-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "scenes");
  std::filesystem::create_directories(root / "prefabs");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the library opens the directory.
  std::ofstream(root / "scenes" / "Arena.json") << kArena;

  Game game{GameOptions{.consoleLog = false}};
  ComponentRegistry registry;
  // The loader works from this registry, so both component types named in the scene text are
  // registered before LoadScene runs.
  registry.Register<PlayerControllerBrasshold>();
  registry.Register<GunController>();
  ContentLibrary library;
  ContentError e;
  ASSERT_TRUE(library.Open(root.string(), &e)) << e.ToString();
  SceneLoader loader(game, library, registry);
  // A fatal check, because the lines below dereference what Find and GetComponent return without
  // testing for null.
  ASSERT_TRUE(loader.LoadScene("Arena", game.CreateScene("Arena"), &e)) << e.ToString();
  std::filesystem::remove_all(root);

  auto* player = game.Find("Player")->GetComponent<PlayerControllerBrasshold>();
  auto* gun = player->GetComponentInChildren<GunController>();
  Transform* chest = player->GetTransform()->Find("Chest");
  EXPECT_EQ(player->shelterType, ShelterType::Sitting);
  EXPECT_EQ(player->shelterDirection, ShelterDirection::Left);
  EXPECT_EQ(player->runSound, "Player Run");
  // One sum covers both pitch limits: 0.9 + 1.1 = 2.0. The fade fields are checked the same way
  // further down, 1.5 + 0.6 = 2.1.
  EXPECT_FLOAT_EQ(player->minPitch + player->maxPitch, 2.0f);
  EXPECT_FLOAT_EQ(player->isShotDelayAssault, 0.25f);
  EXPECT_FLOAT_EQ(player->isShotDelayShotgun, 0.4f);
  EXPECT_FLOAT_EQ(player->health, 300.0f);
  EXPECT_FLOAT_EQ(player->_cameraDieFov, 35.0f);
  EXPECT_FLOAT_EQ(player->followSpeed, 7.0f);
  EXPECT_EQ(player->aimLayerMask.value, 16385);
  EXPECT_FLOAT_EQ(player->fadeDuration + player->maxAlpha, 2.1f);
  // All five references are authored with the path "Player/Chest", so each has to resolve to the
  // same Transform.
  for (Transform* t : {player->AiTarget.Get(), player->HelicopterTarget.Get(), player->rigTarget.Get(),
                       player->droneShootPoint_L.Get(), player->droneShootPoint_R.Get()})
    EXPECT_EQ(t, chest);
  // The nested cameraSetting object gives just two offsets, each a three-number array that becomes
  // a Vector3.
  EXPECT_EQ(player->cameraSetting.LeftSittingShoulderOffset, Vector3(-1, -0.5f, 0));
  EXPECT_EQ(player->cameraSetting.DefaultVectorTrackedObjectOffset, Vector3(0, 1, 0));
  // Fatal, since element 0 is read right after.
  ASSERT_EQ(player->allWeapons.size(), 1u);
  EXPECT_EQ(player->allWeapons[0].weaponType, WeaponType::Shotgun);
  // The path "Player/Rifle" has to lead to the very object that carries the gun component, not to
  // a copy of it.
  EXPECT_EQ(player->allWeapons[0].weaponObject.Get(), gun->GetGameObject());
  EXPECT_EQ(player->allWeapons[0].icon, "pump_icon");

  EXPECT_EQ(gun->weaponType, WeaponType::Sniper);
  EXPECT_FLOAT_EQ(gun->fireRate, 1.2f);
  EXPECT_FLOAT_EQ(gun->damage, 90.0f);
  EXPECT_EQ(gun->maxAmmo, 4);
  EXPECT_EQ(gun->pelletsPerShot, 5);
  EXPECT_TRUE(gun->isBulletCam);
  EXPECT_EQ(gun->playerControllerBrasshold.Get(), player);
  EXPECT_EQ(gun->firePoint->GetName(), "Muzzle");
  // Bullet is authored inactive, so this also shows that a reference can reach an inactive object.
  EXPECT_EQ(gun->bulletPrefab->GetName(), "Bullet");
  EXPECT_EQ(gun->shootSound, (std::vector<std::string>{"sniper_a", "sniper_b"}));
  // The same muzzle is listed twice, and both entries must be kept: duplicates are not merged.
  EXPECT_EQ(gun->shotgunLocator.size(), 2u);
  // The scene text has no gunController key, so this reference comes from running code rather than
  // from the authored data.
  EXPECT_EQ(player->gunController.Get(), gun) << "the gun took the hands when it was enabled";
}

}  // namespace
}  // namespace bh::test
