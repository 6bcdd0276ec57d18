// The soldier's runs between shelters, the cover state on arrival and the camera framing.
#include "game/player/PlayerTestWorld.h"

namespace bh::test {
namespace {

TEST(PlayerCoverTest, FirstWaveRunsAtOnceAndArrivesInTheWavesCover) {
  PlayerWorld w;
  // Both tutorial flags are set before StartLevel, because the run begins inside it and hides the
  // popup at once. The same popup is expected back on arrival, through ShowLast.
  w.tutorials->active = true;
  w.tutorials->isRepeatable = true;
  int reached = 0;
  // The listener counts its calls, so a second OnReached for the same arrival would fail the test
  // as surely as a missing one.
  w.level->Patches[0].OnReached.AddListener([&] { ++reached; });
  w.StartLevel();
  EXPECT_TRUE(w.Bool("IsMove")) << "the first wave runs without waiting";
  EXPECT_FALSE(w.Bool("Shelter"));
  EXPECT_FALSE(w.hud->GameplayUI->ActiveSelf()) << "the HUD hides while running";
  EXPECT_EQ(CountOf(w.tutorials->calls, "HideCurrent"), 1);
  EXPECT_FLOAT_EQ(w.animator->GetFloat("MoveValue"), w.agent->speed);
  EXPECT_TRUE(w.voice->IsPlaying());
  EXPECT_EQ(w.voice->clip, "run_loop");
  EXPECT_TRUE(w.voice->loop);
  EXPECT_FLOAT_EQ(w.voice->volume, 0.07f) << "effects volume 1 x 0.07";
  w.Step(0.3);
  // Strictly above the minimum, since the pitch must have left its lower limit after 0.3 s. The
  // maximum itself is allowed, as a soldier at full speed may sit on it.
  EXPECT_GT(w.voice->pitch, w.player->minPitch) << "the footsteps speed up with the soldier";
  EXPECT_LE(w.voice->pitch, w.player->maxPitch);

  ASSERT_TRUE(w.ArriveAtShelter());
  EXPECT_EQ(reached, 1);
  // The position may be off by up to 0.2 because the run ends near the shelter point, while the
  // facing has to match the shelter's rotation almost exactly.
  EXPECT_LT(Vector3::Distance(w.player->GetTransform()->GetPosition(), w.shelters[0]->GetPosition()), 0.2f);
  EXPECT_LT(Quaternion::Angle(w.player->GetTransform()->GetRotation(), w.shelters[0]->GetRotation()), 0.01f);
  EXPECT_EQ(w.sound->Count("Player Body Physics"), 1);
  EXPECT_FALSE(w.voice->IsPlaying());
  EXPECT_EQ(w.player->shelterType, ShelterType::Sitting);
  EXPECT_EQ(w.player->shelterDirection, ShelterDirection::Left);
  EXPECT_TRUE(w.Bool("Shelter"));
  EXPECT_FALSE(w.Bool("IsMove"));
  EXPECT_FALSE(w.Bool("IsStopping"));
  // The cover type reaches the animator twice, as an integer and as a float, and the two must
  // agree.
  EXPECT_EQ(w.animator->GetInteger("ShelterType"), 1);
  EXPECT_FLOAT_EQ(w.animator->GetFloat("ShelterTypeF"), 1.0f);
  EXPECT_FLOAT_EQ(w.animator->GetFloat("ShelterDirection"), 1.0f);
  EXPECT_TRUE(w.hud->GameplayUI->ActiveSelf());
  EXPECT_EQ(CountOf(w.tutorials->calls, "ShowLast"), 1) << "a repeatable popup comes back";
  EXPECT_FALSE(w.player->isAiStartFire) << "first-wave enemies wait for the player's first shot";
  EXPECT_EQ(w.EventsNamed("shelter_reached").back().fields["wave"], 0);

  // The camera settles on the crouching-left framing 1.5 s after arrival, and stays.
  w.Step(1.6);
  ExpectNear(w.normal->shoulderOffset, w.player->cameraSetting.LeftSittingShoulderOffset, 1e-5f, "shoulder");
  ExpectNear(w.normal->trackedObjectOffset, w.player->cameraSetting.LeftSittingTrackedObjectOffset, 1e-5f, "tracked");
  // With the camera settled, half a second more must leave the soldier's facing exactly as it was,
  // hence the comparison without a tolerance.
  const Quaternion facing = w.player->GetTransform()->GetRotation();
  w.Step(0.5);
  EXPECT_EQ(w.player->GetTransform()->GetRotation(), facing);
}

TEST(PlayerCoverTest, LaterWavesWaitBeforeRunningAndLetTheEnemiesFireOnArrival) {
  PlayerWorld w;
  w.StartLevel();
  ASSERT_TRUE(w.ArriveAtShelter());
  w.Step(1.6);  // the arrival framing has settled

  w.ClearWave();
  EXPECT_FALSE(w.Bool("Shelter")) << "the level flow leaves cover";
  EXPECT_FALSE(w.player->isAiStartFire);
  // Taken from the game's own clock right after the wave is cleared, so the measured wait does not
  // depend on how fast the test machine runs.
  const double runOrderedAt = w.game.Time().time;
  ASSERT_TRUE(w.StepUntil([&] { return w.Bool("IsMove"); }, 2.0));
  // The move is noticed only between steps, so the tolerance is one frame at 60 Hz plus a little
  // for rounding. Waits from about 1.183 to 1.217 s pass.
  EXPECT_NEAR(w.game.Time().time - runOrderedAt, 1.2, 1.0 / 60 + 1e-6);
  // Running frames the camera toward the default offsets.
  w.Step(0.2);
  const Vector3 sitting = w.player->cameraSetting.LeftSittingShoulderOffset;
  const Vector3 standard = w.player->cameraSetting.DefaultVectorShoulderOffset;
  // After 0.2 s the blend is still under way, so no exact offset can be expected. It is enough
  // that the camera is now closer to the default offset than the crouching-left offset, where it
  // started, is.
  EXPECT_LT(Vector3::Distance(w.normal->shoulderOffset, standard), Vector3::Distance(sitting, standard));

  ASSERT_TRUE(w.ArriveAtShelter());
  // The second shelter differs from the first in both height and side, so state left over from the
  // first would be caught.
  EXPECT_EQ(w.player->shelterType, ShelterType::Standing);
  EXPECT_EQ(w.player->shelterDirection, ShelterDirection::Right);
  EXPECT_TRUE(w.player->isAiStartFire);
  EXPECT_EQ(w.EventsNamed("shelter_reached").back().fields["wave"], 1);
  w.Step(1.6);
  ExpectNear(w.normal->shoulderOffset, w.player->cameraSetting.RightStandingShoulderOffset, 1e-5f);
}

TEST(PlayerCoverTest, MoveWhileFiringStopsTheFireBeforeRunning) {
  PlayerWorld w;
  w.StartInCover();
  w.Hold(0.5);
  // Firing is asserted first. Without it, the checks after ClearWave could pass on a soldier who
  // never fired.
  ASSERT_TRUE(w.IsFiring());
  ASSERT_EQ(w.ShownAimingCameras(), "R");

  w.ClearWave();
  EXPECT_FALSE(w.IsFiring());
  // The touch state is reset along with the fire. The finger has not been lifted, so a hold time
  // that was still counting could start the fire again during the wait.
  EXPECT_EQ(w.player->touchStartTime, 0.0);
  EXPECT_FALSE(w.player->hasHeldLongEnough);
  EXPECT_FALSE(w.Bool("LookOut"));
  EXPECT_FALSE(w.Bool("IsShoot"));
  EXPECT_EQ(w.ShownAimingCameras(), "") << "back to the normal camera";
  EXPECT_TRUE(w.normal->GetGameObject()->ActiveSelf());
  // The count is taken after the fire has stopped. The following second is shorter than the 1.2 s
  // wait before a later wave's run, so the soldier is still standing in place while no new shot
  // may appear.
  const int shots = w.Count("shot");
  w.Step(1.0);  // the finger is still down while the soldier waits to run
  EXPECT_EQ(w.Count("shot"), shots);
}

TEST(PlayerCoverTest, MoveInGrenadeModeCancelsTheGrenadeAndMarksTheLauncher) {
  PlayerWorld w;
  w.StartInCover();
  // Grenade mode is set directly on the player and the animator, so the test depends only on how
  // the move cancels it. Both start as true, which makes the false values below a real change.
  w.player->isGrenade = true;
  w.animator->SetBool("GrenadeAim", true);
  w.ClearWave();
  EXPECT_FALSE(w.player->isGrenade);
  EXPECT_FALSE(w.Bool("GrenadeAim"));
  EXPECT_TRUE(w.launcher->isGrenadeEmpty) << "so the slot weapon comes back";
}

TEST(PlayerCoverTest, ShelterOffsetsAndAimingCamerasByPair) {
  PlayerWorld w;
  const CameraSetting& c = w.player->cameraSetting;
  struct Case {
    ShelterDirection side;
    ShelterType type;
    Vector3 shoulder, tracked;
    VirtualCamera* aiming;
  };
  // Each height and side pair has its own offsets and aiming camera. With height none the side
  // makes no difference: both rows expect the default offsets and no aiming camera.
  const Case cases[] = {
      {ShelterDirection::Right, ShelterType::Standing, c.RightStandingShoulderOffset,
       c.RightStandingTrackedObjectOffset, w.standRight},
      {ShelterDirection::Right, ShelterType::Sitting, c.RightSittingShoulderOffset, c.RightSittingTrackedObjectOffset,
       w.sitRight},
      {ShelterDirection::Left, ShelterType::Standing, c.LeftStandingShoulderOffset, c.LeftStandingTrackedObjectOffset,
       w.standLeft},
      {ShelterDirection::Left, ShelterType::Sitting, c.LeftSittingShoulderOffset, c.LeftSittingTrackedObjectOffset,
       w.sitLeft},
      {ShelterDirection::Right, ShelterType::none, c.DefaultVectorShoulderOffset, c.DefaultVectorTrackedObjectOffset,
       nullptr},
      {ShelterDirection::Left, ShelterType::none, c.DefaultVectorShoulderOffset, c.DefaultVectorTrackedObjectOffset,
       nullptr},
  };
  for (const Case& k : cases) {
    // The enum numbers label the row, so a failure inside the loop tells which pair broke.
    const std::string what =
        "side " + std::to_string(static_cast<int>(k.side)) + " type " + std::to_string(static_cast<int>(k.type));
    // The tolerance is 0 because these offsets are looked up, not blended over time as in the
    // tests that step the camera.
    ExpectNear(w.player->GetSelectedShelterShoulderOffset(k.side, k.type), k.shoulder, 0, what);
    ExpectNear(w.player->GetSelectedShelterTrackedObjectOffset(k.side, k.type), k.tracked, 0, what);
    EXPECT_EQ(w.player->AimingCamera(k.side, k.type), k.aiming) << what;
  }
}

TEST(PlayerCoverTest, ShelterWithoutHeightFramesWithDefaultsAndLeansOutWithoutAimingCamera) {
  PlayerWorld w;
  // Changed before the level starts, so that the first arrival already uses a shelter without a
  // height.
  w.level->Patches[0].shelterType = ShelterType::none;
  w.StartLevel();
  ASSERT_TRUE(w.ArriveAtShelter());
  w.Step(1.6);
  ExpectNear(w.normal->shoulderOffset, w.player->cameraSetting.DefaultVectorShoulderOffset, 1e-5f);
  ExpectNear(w.normal->trackedObjectOffset, w.player->cameraSetting.DefaultVectorTrackedObjectOffset, 1e-5f);

  // AimingCamera gives null for this shelter. Leaning out must then keep the normal camera on, or
  // no camera would be left showing.
  w.Press();
  w.game.Step(2);
  EXPECT_TRUE(w.Bool("LookOut"));
  EXPECT_EQ(w.ShownAimingCameras(), "");
  EXPECT_TRUE(w.normal->GetGameObject()->ActiveSelf());
  EXPECT_TRUE(w.IsFiring()) << "no lean-out delay without a shelter height";
}

// One row of the tutorial test: the stored flag and slot going in, and whether the sequence should
// start. The name also becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
struct SlotTutorialCase {
  const char* name;
  bool due;
  int slot;
  bool starts;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const SlotTutorialCase& c, std::ostream* os) { *os << c.name; }

class PlayerWeaponSlotTutorialTest : public ::testing::TestWithParam<SlotTutorialCase> {};

// The sequence needs both the flag and a slot above one: true with slot 2 starts it, true with
// slot 1 does not, and false with slot 2 does not.
TEST_P(PlayerWeaponSlotTutorialTest, RunsOnTheFirstShelterOnlyAboveSlotOneAndClearsTheFlag) {
  const SlotTutorialCase& c = GetParam();
  PlayerWorld w;
  // These are static calls, not state of this test's world, so each row writes both values before
  // the level starts instead of relying on what an earlier test left.
  DataController::SetIsGameplayWeaponSlotTutorial(c.due);
  DataController::SetWeaponTutorialSlot(c.slot);
  w.StartLevel();
  EXPECT_TRUE(w.guided->started.empty()) << "not before the shelter is reached";
  ASSERT_TRUE(w.ArriveAtShelter());
  EXPECT_EQ(w.guided->started, c.starts ? std::vector<std::string>{"Seq_GamePlayShotgun"} : std::vector<std::string>{});
  // Checked for each row: slot one starts nothing, yet its flag is still used up on the first
  // shelter.
  EXPECT_FALSE(DataController::IsGameplayWeaponSlotTutorial());
  // A second arrival must not add to the list. The size stays at 1 for slotTwo and 0 for the
  // others.
  w.ClearWave();
  ASSERT_TRUE(w.ArriveAtShelter());
  EXPECT_EQ(w.guided->started.size(), c.starts ? 1u : 0u) << "once only";
}

INSTANTIATE_TEST_SUITE_P(PlayerCoverTest, PlayerWeaponSlotTutorialTest,
                         ::testing::Values(SlotTutorialCase{"slotTwo", true, 2, true},
                                           SlotTutorialCase{"slotOne", true, 1, false},
                                           SlotTutorialCase{"notDue", false, 2, false}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PlayerCoverTest, TaskWaveHandsOverToTheTaskAndShowsNoWaveTutorial) {
  PlayerWorld w;
  // With istask set, the same TutorialID is shown later by the task's step instead of on arrival.
  // The count is therefore 0 right after arrival and 1 after another 1.6 s.
  w.level->Patches[0].istask = true;
  w.level->Patches[0].TutorialID = "Rescue";
  w.StartLevel();
  ASSERT_TRUE(w.ArriveAtShelter());
  EXPECT_EQ(CountOf(w.tutorials->calls, "Show Rescue"), 0) << "not as a wave tutorial";
  EXPECT_FALSE(w.player->isAiStartFire);
  w.Step(1.6);
  EXPECT_FALSE(w.hud->GameplayUI->ActiveSelf()) << "the task's popup takes the screen";
  EXPECT_EQ(CountOf(w.tutorials->calls, "Show Rescue"), 1) << "shown by the task's own step";
}

// The plain counterpart of the task wave: istask is not set here, and the popup must already have
// been shown when ArriveAtShelter returns, with no further stepping.
TEST(PlayerCoverTest, WaveTutorialShowsOnArrival) {
  PlayerWorld w;
  w.level->Patches[0].TutorialID = "Shoot";
  w.StartLevel();
  ASSERT_TRUE(w.ArriveAtShelter());
  EXPECT_EQ(CountOf(w.tutorials->calls, "Show Shoot"), 1);
}

}  // namespace
}  // namespace bh::test
