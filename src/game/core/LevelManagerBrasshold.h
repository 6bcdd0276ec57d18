#pragma once
// The level flow: places the player, plays the optional opening cutscene, runs the level's waves
// one after another (the player runs to each wave's shelter, the wave's enemies are shown after
// their delay and handed to the crosshair), advances when a wave's enemies are all dead, then plays
// the optional closing cutscene and the victory sequence. Every enemy reports its death here.
#include <string>
#include <vector>

#include "game/core/ContentRecords.h"
#include "game/core/LevelRoles.h"
#include "platform/camera/CutscenePlayer.h"
#include "platform/core/Component.h"

namespace bh {

class LevelManagerBrasshold : public Component {
  BH_COMPONENT(LevelManagerBrasshold, Component)

 public:
  std::vector<EnemyPatch> Patches;
  int LevelCashReward = 120;
  int LevelGoldReward = 0;
  int currentPatchIndex = 0;
  Handle<Transform> enemiesTarget;
  Handle<Transform> playerPositionAndRotation;
  Handle<CutscenePlayer> StartCutscene;
  Handle<CutscenePlayer> EndCutscene;
  bool requireWeaponUnlock = false;
  int requiredWeaponIndex = 0;
  int weaponUITutorialID = 0;
  int weaponSlot = 0;
  Handle<LevelPlayer> playerControllerBrasshold;
  Handle<WaveEnemy> SpecialSoldier;

  /// How the level ends: whichever comes first of the last wave's clearing and the soldier's death.
  enum class Outcome { Undecided, Won, Lost };

  /// The one level flow of the loaded scenes, found on first access and kept.
  static LevelManagerBrasshold* Instance();

  void Start() override;

  /// An enemy died (or was removed): re-tests the wave and moves on when it is cleared.
  void OnEnemyDeath();
  /// The soldier died: a level not yet won is lost, and its victory never starts.
  void OnPlayerDeath();
  Outcome GetOutcome() const { return outcome_; }
  /// A kill happened (before its death report): tells the kill feed.
  void EnemyCount();
  /// The player reached the shelter of a task wave.
  void TaskActivate();
  void TaskUiActivate();
  /// The rescue task resolved.
  void TaskCompelte();

  void ActivatePatch();
  void ActivateNextPatch();
  /// Whether every counted enemy of the current wave is dead.
  bool AllEnemiesDeadInPatch();
  void StartEndCutscene();
  void LevelComplete();

  /// The wave in progress, or null when the index is past the last wave.
  EnemyPatch* CurrentPatch();

  static void DescribeFields(FieldBuilder<LevelManagerBrasshold>& f);
  static void RegisterMethods(MethodTableBuilder<LevelManagerBrasshold>& m);

 private:
  void BeginCutscene(CutscenePlayer& cutscene, float skipDelay, bool play, void (LevelManagerBrasshold::*onEnd)());
  void HandleCutsceneEnd();
  void EndStartCutscene();
  void EndEndCutscene();
  void ShowHud(bool gameplay);
  /// Moves on to the next wave, or to the victory after the last, when the current one is cleared.
  void AdvanceWhenCleared();

  // The cutscene whose end is awaited, and how its end is reported.
  Handle<CutscenePlayer> awaitedCutscene_;
  void (LevelManagerBrasshold::*onCutsceneEnd_)() = nullptr;
  bool cutsceneEndHandled_ = true;
  uint64_t stoppedSubscription_ = 0;
  uint64_t skipListener_ = 0;
  Handle<GameObject> skipButtonObject_;
  uint64_t skipButtonTimer_ = 0;
  bool allWavesCleared_ = false;
  bool groupShown_ = false;       // the current wave's enemies have appeared
  bool retestWhenShown_ = false;  // a death was reported before they did
  Outcome outcome_ = Outcome::Undecided;
};

}  // namespace bh
