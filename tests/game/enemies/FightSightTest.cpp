// Each environment's fights as they stand in its scene: from each wave's shelter, leaning out, the
// soldier can shoot every enemy of that wave at its cover (each cover of the special soldier, the
// turret, the practice dummies, the standing enemies), and each soldier's cover is a real object
// that hides it from that shelter while it stays in; the standing enemies, who never fire, are fewer
// than the soldiers who do. Both sides' lean-outs are read from their clips: where the
// look-out and shooting clips put the hips, and what rides on them.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "game/GameSession.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/core/RoleActor.h"
#include "game/enemies/EnemyIdleDeathAI.h"
#include "game/enemies/SoldierCoverShootingAI.h"
#include "game/enemies/WeaponAI.h"
#include "game/player/roles/LevelPlayer.h"
#include "platform/animation/AnimationClipLibrary.h"
#include "platform/animation/HumanoidBones.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/PhysicsWorld.h"
#include "support/QuietSession.h"

namespace bh::test {
namespace {

// A level as the save reaches it: the environment's mission and the progress made in it. The
// Forest is played once the Desert is finished.
struct LevelRun {
  const char* environment;
  const char* mission;
  const char* level;
  bool tutorial;
  int progress;
};

// Where a clip puts a point that rides on the hips, in the space of the character's root: the
// hips' keyed place and turn at the clip's start, carrying the point.
Vector3 OnHips(Game& game, const std::string& clipName, Vector3 onHips) {
  AnimationClipPtr clip = AnimationClips(game).Find(clipName);
  EXPECT_NE(clip, nullptr) << clipName;
  const BoneTrack* hips = clip ? clip->FindTrack(FindHumanoidBone("mixamorig:Hips")) : nullptr;
  EXPECT_TRUE(hips && !hips->position.empty()) << clipName << " does not place the hips";
  if (!hips || hips->position.empty()) return onHips;
  const Quaternion turn = hips->rotation.empty() ? Quaternion::identity() : clip->SampleRotation(*hips, 0);
  return clip->SamplePosition(*hips, 0) + turn * onHips;
}

std::string Side(ShelterDirection dir) { return dir == ShelterDirection::Left ? "Left" : "Right"; }

// The player's look-out clip for a shelter.
std::string PlayerLookOut(ShelterType type, ShelterDirection dir) {
  return (type == ShelterType::Sitting ? "Cover_Crouch_LookOut_" : "Cover_LookOut_") + Side(dir);
}

// An enemy's shooting clip and cover clip for a shelter; the shotgun is fired standing.
std::string EnemyShooting(ShelterType type, ShelterDirection dir, bool shotgun) {
  if (shotgun) return "Enemy_Shotgun_Shoot";
  return (type == ShelterType::Sitting ? "Enemy_Crouch_Shoot_" : "Enemy_Cover_Shoot_") + Side(dir);
}
std::string EnemyCover(ShelterType type) { return type == ShelterType::Sitting ? "Cover_Crouch_Idle" : "Cover_Idle"; }

// The chest, on the hips of the soldiers' skeleton.
constexpr Vector3 kChestOnHips{0, 0.32f, 0};

// One place a soldier fights from.
struct Post {
  Transform* point;
  ShelterType type;
  ShelterDirection dir;
};

class FightSightTest : public ::testing::TestWithParam<LevelRun> {
 protected:
  std::unique_ptr<GameSession> session;
  int blockers = 0;

  void SetUp() override {
    session = StartQuietSession();
    ASSERT_NE(session, nullptr);
    const LevelRun& run = GetParam();
    DataController::SetTutorialMission(run.tutorial);
    if (std::string_view(run.environment) != "Desert")
      DataController::SetEnvironmentProgress("Desert Mission 1", "Desert", 3);
    DataController::SetSelectedMode(run.mission);
    DataController::SetSelectedEnvironment(run.environment);
    DataController::SetEnvironmentProgress(run.mission, run.environment, run.progress);
    std::string started;
    Events(session->GetGame()).Subscribe([&](const GameplayEvent& ev) {
      if (ev.name == "level_started" && started.empty()) started = ev.fields.value("level", "");
    });
    session->StartFromSave();
    for (int i = 0; i < 100 && started.empty(); ++i) session->StepSeconds(0.1);
    ASSERT_EQ(started, run.level);
    blockers = LayerMask::GetMask("Default", "Ground", "Cover");
  }

  // The first thing that stops a bullet between the two points (short of 'to'), or null.
  GameObject* Blocker(Vector3 from, Vector3 to) {
    const Vector3 d = to - from;
    for (const RaycastHit& hit :
         PhysicsWorld::Of(session->GetGame()).RaycastAll(from, d.Normalized(), d.Magnitude() - 0.3f, blockers))
      return hit.collider.Get()->GetGameObject();
    return nullptr;
  }
};

TEST_P(FightSightTest, EveryEnemyOfAWaveCanBeShotFromItsShelterAndEverySoldierHasRealCover) {
  Game& game = session->GetGame();
  LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
  LevelPlayer* player = RoleActor<LevelPlayer>(game);
  ASSERT_TRUE(level && player && player->AiTarget);
  ASSERT_EQ(player->AiTarget->GetParent()->GetName(), "mixamorig:Hips") << "the enemies aim at a point on the hips";
  const Vector3 playerAim = player->AiTarget->GetLocalPosition();
  const int coverLayer = LayerMask::NameToLayer("Cover");
  int soldiers = 0, standing = 0;

  for (size_t w = 0; w < level->Patches.size(); ++w) {
    const EnemyPatch& patch = level->Patches[w];
    ASSERT_TRUE(patch.playerPosition && patch.enemyPatch);
    Transform* shelter = patch.playerPosition.Get();
    const Vector3 eye =
        shelter->TransformPoint(OnHips(game, PlayerLookOut(patch.shelterType, patch.shelterDirection), playerAim));
    Transform* group = patch.enemyPatch->GetTransform();
    for (int c = 0; c < group->GetChildCount(); ++c) {
      Transform* child = group->GetChild(c);
      const std::string who = fmt::format("wave {} {}", w + 1, child->GetName());
      if (WeaponAI* turret = child->GetComponentInChildren<WeaponAI>(true); turret && turret->isTurret) {
        const Vector3 gun = turret->firePoint->GetPosition();
        GameObject* wall = Blocker(eye, gun);
        EXPECT_EQ(wall, nullptr) << who << " is hidden from its shelter by " << wall->GetName();
        continue;
      }
      if (child->GetComponent<EnemyIdleDeathAI>()) {
        // A standing enemy is shot where it stands, at its chest.
        ++standing;
        GameObject* wall = Blocker(eye, child->TransformPoint(Vector3{0, 1.3f, 0}));
        EXPECT_EQ(wall, nullptr) << who << " is hidden from its shelter by " << wall->GetName();
        continue;
      }
      auto* soldier = child->GetComponent<SoldierCoverShootingAI>();
      ASSERT_NE(soldier, nullptr) << who << " is neither a soldier, a standing enemy nor a turret";
      if (soldier->IsShootingTarget()) {
        GameObject* wall = Blocker(eye, child->TransformPoint(Vector3{0, 1.2f, 0}));
        EXPECT_EQ(wall, nullptr) << who << " is hidden from its shelter by " << wall->GetName();
        continue;
      }
      ++soldiers;
      ASSERT_TRUE(soldier->coverPoint) << who << " has no cover";
      WeaponAI* gun = soldier->weapon.Get();
      ASSERT_NE(gun, nullptr) << who;
      const bool shotgun = gun->weaponType == WeaponAI::WeaponType::Shotgun;
      std::vector<Post> posts{{soldier->coverPoint.Get(), soldier->shelterType, soldier->shelterDirection}};
      for (const SpecialEnemyCovers& c : soldier->specialEnemyCover)
        posts.push_back({c.EnemyCovers.Get(), c.shelterType, c.shelterDirection});
      for (const Post& post : posts) {
        ASSERT_NE(post.point, nullptr) << who;
        // At its cover the soldier faces the player.
        Vector3 toShelter = eye - post.point->GetPosition();
        toShelter.y = 0;
        const Quaternion facing = Quaternion::LookRotation(toShelter.Normalized());
        auto at = [&](const std::string& clip) {
          return post.point->GetPosition() + facing * OnHips(game, clip, kChestOnHips);
        };
        const Vector3 out = at(EnemyShooting(post.type, post.dir, shotgun));
        const Vector3 in = at(EnemyCover(post.type));
        GameObject* wall = Blocker(eye, out);
        EXPECT_EQ(wall, nullptr) << who << " at " << post.point->GetName() << ", leaning out, is hidden by "
                                 << wall->GetName();
        GameObject* cover = Blocker(eye, in);
        EXPECT_TRUE(cover && cover->GetLayer() == coverLayer &&
                    Vector3::Distance(cover->GetTransform()->GetPosition(), post.point->GetPosition()) < 2.0f)
            << who << " at " << post.point->GetName() << " is not behind a cover of its own (the line meets "
            << (cover ? cover->GetName() : "nothing") << ")";
      }
    }
  }
  EXPECT_GT(soldiers, 0);
  // A level is a fight: the enemies that never fire back are the fewer.
  EXPECT_LT(standing, soldiers);
}

INSTANTIATE_TEST_SUITE_P(Levels, FightSightTest,
                         ::testing::Values(LevelRun{"Desert", "Desert Mission 1", "Tutorial Level", true, 0},
                                           LevelRun{"Desert", "Desert Mission 1", "Level 1", false, 0},
                                           LevelRun{"Desert", "Desert Mission 1", "Level 2", false, 1},
                                           LevelRun{"Desert", "Desert Mission 1", "Level 3", false, 2},
                                           LevelRun{"Forest", "Forest Mission 2", "Forest Level 1", false, 0},
                                           LevelRun{"Forest", "Forest Mission 2", "Forest Level 2", false, 1},
                                           LevelRun{"Forest", "Forest Mission 2", "Forest Level 3", false, 2}),
                         [](const ::testing::TestParamInfo<LevelRun>& p) {
                           std::string n = p.param.level;
                           if (!n.starts_with(p.param.environment)) n = p.param.environment + n;
                           std::erase(n, ' ');
                           return n;
                         });

}  // namespace
}  // namespace bh::test
