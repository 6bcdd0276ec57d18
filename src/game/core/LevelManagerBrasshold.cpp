/*
 * Drives a level as a chain of delayed steps. Start leads to ActivatePatch, directly or through
 * the opening cutscene, and ActivatePatch schedules ActivateNextPatch, which shows the enemies.
 * From then on death reports drive the flow: OnEnemyDeath calls AdvanceWhenCleared, which tests
 * the wave and either calls ActivatePatch for the next one or schedules the ending. The steps
 * share currentPatchIndex and groupShown_, so a wave can't clear before its enemies have appeared.
 * outcome_ is settled once, by the last clearing or the player's death, and a loss keeps the
 * victory from being scheduled.
 */
#include "game/core/LevelManagerBrasshold.h"

#include <fmt/format.h>

#include <algorithm>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "game/core/AuthoredObjects.h"
#include "game/core/DataController.h"
#include "game/core/GameplayEvents.h"
#include "game/core/RoleActor.h"
#include "game/core/roles/LevelHud.h"
#include "game/player/roles/LevelCrosshair.h"
#include "game/player/roles/LevelGun.h"
#include "game/player/roles/LevelSupportDrone.h"
#include "game/presentation/roles/LevelKillFeed.h"
#include "game/presentation/roles/LevelSound.h"
#include "game/tutorial/roles/LevelTutorials.h"
#include "game/weapons/roles/LevelWeaponSlots.h"
#include "platform/camera/CameraSystem.h"
#include "platform/core/Game.h"
#include "platform/core/Registry.h"
#include "platform/core/Singleton.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"

namespace bh {

namespace {

// The first object named "ShootTarget" among an object and its descendants, inactive ones included.
Transform* FindShootTarget(GameObject& object) {
  if (object.GetName() == "ShootTarget") return object.GetTransform();
  return object.GetTransform()->FindDescendant("ShootTarget");
}

// The child of 'group' that holds 'object', or null when the object is not under the group.
GameObject* MemberOf(GameObject& group, GameObject* object) {
  // Climbs with 'object' kept one step below 'parent'. For group/soldier/body, starting at body:
  // parent is soldier, then object is soldier and parent is group, so soldier is returned. The
  // group itself gives null, because the climb starts at its parent.
  for (GameObject* parent = object ? object->Parent() : nullptr; parent; object = parent, parent = parent->Parent())
    if (parent == &group) return object;
  return nullptr;
}

}  // namespace

void LevelManagerBrasshold::DescribeFields(FieldBuilder<LevelManagerBrasshold>& f) {
  f("Patches", &LevelManagerBrasshold::Patches)("LevelCashReward", &LevelManagerBrasshold::LevelCashReward)(
      "LevelGoldReward", &LevelManagerBrasshold::LevelGoldReward)("currentPatchIndex",
                                                                  &LevelManagerBrasshold::currentPatchIndex)(
      "enemiesTarget", &LevelManagerBrasshold::enemiesTarget)("playerPositionAndRotation",
                                                              &LevelManagerBrasshold::playerPositionAndRotation)(
      "StartCutscene", &LevelManagerBrasshold::StartCutscene)("EndCutscene", &LevelManagerBrasshold::EndCutscene)(
      "requireWeaponUnlock", &LevelManagerBrasshold::requireWeaponUnlock)("requiredWeaponIndex",
                                                                          &LevelManagerBrasshold::requiredWeaponIndex)(
      "weaponUITutorialID", &LevelManagerBrasshold::weaponUITutorialID)("weaponSlot",
                                                                        &LevelManagerBrasshold::weaponSlot);
}

// The strings given to Invoke in this class match names in this table, so a renamed entry needs
// the same change at its Invoke call.
void LevelManagerBrasshold::RegisterMethods(MethodTableBuilder<LevelManagerBrasshold>& m) {
  m.Add("ActivateNextPatch", &LevelManagerBrasshold::ActivateNextPatch);
  m.Add("StartEndCutscene", &LevelManagerBrasshold::StartEndCutscene);
  m.Add("LevelComplete", &LevelManagerBrasshold::LevelComplete);
  m.Add("TaskUiActivate", &LevelManagerBrasshold::TaskUiActivate);
  m.Add("OnEnemyDeath", &LevelManagerBrasshold::OnEnemyDeath);
  m.Add("TaskCompelte", &LevelManagerBrasshold::TaskCompelte);
  m.Add("TaskActivate", &LevelManagerBrasshold::TaskActivate);
}

LevelManagerBrasshold* LevelManagerBrasshold::Instance() { return Singleton::FindAndKeep<LevelManagerBrasshold>(); }

EnemyPatch* LevelManagerBrasshold::CurrentPatch() {
  // Also covers a level without waves, where index 0 is already out of range. The returned pointer
  // goes into the vector, so it must not be kept across a change to Patches.
  if (currentPatchIndex < 0 || currentPatchIndex >= static_cast<int>(Patches.size())) return nullptr;
  return &Patches[currentPatchIndex];
}

void LevelManagerBrasshold::ShowHud(bool gameplay) {
  if (LevelHud* hud = RoleActor<LevelHud>(GetGame())) {
    SetShown(hud->GameplayUI, gameplay);
    SetShown(hud->PlayerCamera, gameplay);
  }
}

void LevelManagerBrasshold::Start() {
  Game& game = GetGame();
  LevelPlayer* player = RoleActor<LevelPlayer>(game);
  playerControllerBrasshold = player;
  Events(game).Emit(game, "level_started", {{"level", GetName()}, {"waves", Patches.size()}});
  if (player) {
    // The aim point comes from the player found in the scene and replaces whatever value the field
    // was authored with.
    enemiesTarget = player->AiTarget;
    if (Transform* start = playerPositionAndRotation.Get())
      player->GetTransform()->SetPositionAndRotation(start->GetPosition(), start->GetRotation());
    // Navigation goes on after the player has been placed, so the agent starts out from the
    // level's start point.
    player->EnableNavigation(true);
  }
  // The player may just have been moved, so the camera is brought up to date now instead of at its
  // next regular update.
  CameraSystem::Of(game).UpdateImmediately();

  CutscenePlayer* cutscene = StartCutscene.Get();
  if (!cutscene) {
    ActivatePatch();
    return;
  }
  ShowHud(false);
  // The end is subscribed to before the object is activated, since activation starts playback and
  // an early stop must still be caught. The first wave then waits for EndStartCutscene.
  BeginCutscene(*cutscene, 8.0f, false, &LevelManagerBrasshold::EndStartCutscene);
  cutscene->GetGameObject()->SetActive(true);  // an opening cutscene plays when shown
}

// Arms two ways for a cutscene to end, its own stop and the skip button, both leading to
// HandleCutsceneEnd, which then calls 'onEnd'. The button appears 'skipDelay' real seconds in.
// Without a HUD only the stop remains.
void LevelManagerBrasshold::BeginCutscene(CutscenePlayer& cutscene, float skipDelay, bool play,
                                          void (LevelManagerBrasshold::*onEnd)()) {
  awaitedCutscene_ = &cutscene;
  onCutsceneEnd_ = onEnd;
  // Reopens the once-only guard, which is initially closed, so an end report with no cutscene
  // awaited does nothing.
  cutsceneEndHandled_ = false;
  // The callback holds a handle rather than 'this', so a stop reported after this component is
  // gone does nothing.
  stoppedSubscription_ = cutscene.SubscribeStopped([h = Handle<LevelManagerBrasshold>(this)](CutscenePlayer&) {
    if (LevelManagerBrasshold* self = h.Get()) self->HandleCutsceneEnd();
  });
  if (LevelHud* hud = RoleActor<LevelHud>(GetGame())) {
    skipButtonObject_ = hud->SkipBtn;
    if (GameObject* skip = hud->SkipBtn.Get())
      if (auto* button = skip->GetComponentInChildren<Button>(true))
        skipListener_ = button->onClick.AddListener([h = Handle<LevelManagerBrasshold>(this)] {
          if (LevelManagerBrasshold* self = h.Get()) self->HandleCutsceneEnd();
        });
    skipButtonTimer_ = GetGame().GetScheduler().After(
        skipDelay, TimeKind::Real, [h = hud->SkipBtn] { SetShown(h, true); }, this);
  }
  // Playback starts last, when the state and both listeners are in place.
  if (play) {
    cutscene.GetGameObject()->SetActive(true);
    cutscene.Play();
  }
}

void LevelManagerBrasshold::HandleCutsceneEnd() {
  if (cutsceneEndHandled_) return;  // skip and stop may both report the end; handled once
  cutsceneEndHandled_ = true;
  // A cutscene that ends before its skip button is due takes the button's timer with it.
  GetGame().GetScheduler().Cancel(skipButtonTimer_);
  // Both listeners go before the continuation runs. The closing cutscene takes its skip button
  // from the same HUD field and would otherwise inherit the opening's listener.
  if (CutscenePlayer* c = awaitedCutscene_.Get()) c->UnsubscribeStopped(stoppedSubscription_);
  if (GameObject* skip = skipButtonObject_.Get())
    if (auto* button = skip->GetComponentInChildren<Button>(true)) button->onClick.RemoveListener(skipListener_);
  if (onCutsceneEnd_) (this->*onCutsceneEnd_)();
}

void LevelManagerBrasshold::EndStartCutscene() {
  // After a skip the cutscene may still be playing, so its object is switched off here.
  if (CutscenePlayer* c = awaitedCutscene_.Get()) c->GetGameObject()->SetActive(false);
  ShowHud(true);
  SetShown(skipButtonObject_, false);
  ActivatePatch();
}

void LevelManagerBrasshold::EndEndCutscene() {
  if (CutscenePlayer* c = awaitedCutscene_.Get()) c->GetGameObject()->SetActive(false);
  SetShown(skipButtonObject_, false);
  // Brings the player camera back for the victory. LevelComplete hides the gameplay UI again right
  // after but leaves the camera on.
  ShowHud(true);
  LevelComplete();
}

// First half of a wave: sends the player to the shelter, resets the aim list and sets up a task if
// the wave has one. The enemies follow in ActivateNextPatch after the wave's delay.
void LevelManagerBrasshold::ActivatePatch() {
  Game& game = GetGame();
  // A special soldier met in an earlier wave and now health-locked moves to new cover as this wave
  // begins.
  if (WaveEnemy* special = SpecialSoldier.Get(); special && special->IsHealthLocked()) special->StartCoverChange();
  EnemyPatch* w = CurrentPatch();
  if (!w) return;
  Events(game).Emit(game, "wave_activated", {{"level", GetName()}, {"wave", currentPatchIndex}});
  LevelPlayer* player = playerControllerBrasshold.Get();
  Transform* shelter = w->playerPosition.Get();
  // Within 0.5 units the player counts as already there: at 0.3 OnReached is raised here, at 4 the
  // player runs and raises it on arrival. A missing player or shelter also takes the immediate
  // path, so the wave's listeners still run.
  if (player && shelter && Vector3::Distance(player->GetTransform()->GetPosition(), shelter->GetPosition()) > 0.5f) {
    player->isAiStartFire = false;
    player->SetAnimatorBool("Shelter", false);
    player->MoveToCover(shelter);  // the player raises OnReached when it arrives
  } else {
    w->OnReached.Invoke();
    if (LevelTutorials* tutorials = RoleActor<LevelTutorials>(game)) {
      tutorials->HideAllTutorials();
      if (!w->TutorialID.empty()) tutorials->ShowTutorial(w->TutorialID);
    }
  }
  // Drops the aim points of the wave before; ActivateNextPatch fills the list again.
  if (LevelCrosshair* crosshair = RoleActor<LevelCrosshair>(game)) crosshair->nearByEnemies.clear();
  if (w->istask) {
    if (player) player->isAiStartFire = false;
    // Stays raised until TaskCompelte lowers it.
    if (LevelGun* gun = RoleActor<LevelGun>(game)) gun->isPatchTask = true;
    if (player) player->StopShootingAndTakeShelter();
  }
  // Must be lowered before the delay starts: deaths reported in the gap then can't clear this wave
  // and are remembered for a retest.
  groupShown_ = false;
  Invoke("ActivateNextPatch", w->PatchActiveDelay);
}

// Shows the enemies of the wave at currentPatchIndex and leaves the index alone;
// AdvanceWhenCleared moves it on.
void LevelManagerBrasshold::ActivateNextPatch() {
  Game& game = GetGame();
  EnemyPatch* w = CurrentPatch();
  if (!w) return;
  GameObject* group = w->enemyPatch.Get();
  if (group) group->SetActive(true);
  // Raised even when the wave has no group, so such a wave can clear at the next death report.
  groupShown_ = true;
  LevelCrosshair* crosshair = RoleActor<LevelCrosshair>(game);
  int shown = 0;
  if (group) {
    for (Transform* child : group->GetTransform()->Children()) {
      // Counts every child of the group, including those without an aim point, for the event
      // below.
      ++shown;
      if (Transform* target = FindShootTarget(*child->GetGameObject())) {
        if (crosshair) crosshair->nearByEnemies.emplace_back(target);
      } else {
        LogWarning("Child named 'ShootTarget' not found in: " + child->GetName());
      }
    }
  }
  if (LevelSupportDrone* drone = RoleActor<LevelSupportDrone>(game))
    if (LevelPlayer* player = playerControllerBrasshold.Get())
      drone->playerShootPoint =
          w->shelterDirection == ShelterDirection::Left ? player->droneShootPoint_L : player->droneShootPoint_R;
  // The aim list was emptied for this wave, so the special soldier's point is added again each
  // time, whether or not it belongs to the group.
  if (WaveEnemy* special = SpecialSoldier.Get())
    if (Transform* target = FindShootTarget(*special->GetGameObject()); target && crosshair)
      crosshair->nearByEnemies.emplace_back(target);
  if (crosshair) {
    crosshair->isLerping = false;
    // Comes after the list is filled, so the crosshair picks from this wave's targets.
    crosshair->StickToTarget();
  }
  Events(game).Emit(game, "group_shown", {{"level", GetName()}, {"wave", currentPatchIndex}, {"enemies", shown}});
  // An enemy of the wave may have died before the group appeared; its report was held back.
  if (std::exchange(retestWhenShown_, false)) AdvanceWhenCleared();
}

// More than a query: through MemberCleared it may register the special soldier. No current wave
// gives false, while a shown wave without a group counts as cleared.
bool LevelManagerBrasshold::AllEnemiesDeadInPatch() {
  EnemyPatch* w = CurrentPatch();
  if (!w) return false;
  // A wave whose enemies have not appeared yet is not cleared, whatever death report arrives
  // meanwhile (the last body of the wave before is removed seconds after it died).
  if (!groupShown_) return false;
  GameObject* group = w->enemyPatch.Get();
  if (!group) return true;
  // The shown enemies of the wave, by member: the first enemy of each kind on the member or its
  // descendants counts.
  std::unordered_map<GameObject*, std::vector<WaveEnemy*>> byMember;
  for (WaveEnemy* e : Registry<WaveEnemy>(GetGame())) {
    GameObject* member = MemberOf(*group, e->GetGameObject());
    if (!member) continue;
    std::vector<WaveEnemy*>& kinds = byMember[member];
    // Compares the runtime class. A member holding one vehicle and two soldiers of the same class
    // yields two entries, the vehicle and whichever soldier the registry lists first.
    const std::type_index kind(typeid(*e));
    if (std::none_of(kinds.begin(), kinds.end(), [&](WaveEnemy* k) { return std::type_index(typeid(*k)) == kind; }))
      kinds.push_back(e);
  }
  for (Transform* child : group->GetTransform()->Children()) {
    auto it = byMember.find(child->GetGameObject());
    // A member with no registered enemy has no entry and doesn't hold up the wave.
    if (it != byMember.end() && !MemberCleared(it->second)) return false;
  }
  // Once met, the special soldier holds up the later waves too, members of them or not, while it
  // fights on: their fight is the one it changed cover for.
  if (WaveEnemy* special = SpecialSoldier.Get(); special && !special->WaitsAtHealthStep() && special->WaveHealth() > 0)
    return false;
  return true;
}

// Ordinary enemies are tested first, so a special soldier is not registered while another enemy of
// its member still holds up the wave.
bool LevelManagerBrasshold::MemberCleared(const std::vector<WaveEnemy*>& enemies) {
  for (WaveEnemy* e : enemies)
    if (!e->IsScriptedCover() && e->HoldsUpWave()) return false;
  // The scripted-cover special soldier is registered the first time the test meets it; it holds
  // up the waves while it is alive and not waiting at a health step (a wave that clears while it
  // runs to its next cover would end the fight with it still in it).
  for (WaveEnemy* e : enemies)
    if (e->IsScriptedCover() && !SpecialSoldier) {
      // Kept from here on: later waves test it, aim at it and start its cover changes through this
      // handle.
      SpecialSoldier = e;
      if (!e->WaitsAtHealthStep()) return false;
    }
  if (WaveEnemy* special = SpecialSoldier.Get(); special && !special->WaitsAtHealthStep() && special->WaveHealth() > 0)
    return false;
  return true;
}

void LevelManagerBrasshold::OnEnemyDeath() {
  Game& game = GetGame();
  Events(game).Emit(game, "enemy_died", {{"level", GetName()}, {"wave", currentPatchIndex}});
  // The call below can't advance yet in this case; the flag makes ActivateNextPatch repeat the
  // test once the group is shown.
  if (!groupShown_) retestWhenShown_ = true;
  AdvanceWhenCleared();
}

void LevelManagerBrasshold::AdvanceWhenCleared() {
  Game& game = GetGame();
  // After the last wave the index is back at 0; a late report (a dead enemy's object removed)
  // must not clear wave 0 again and run the waves and the payout a second time.
  if (allWavesCleared_) return;
  if (!AllEnemiesDeadInPatch()) return;
  if (DataController::TutorialMission())
    if (LevelPlayer* player = playerControllerBrasshold.Get()) player->StopShootingAndTakeShelter();
  // The index is valid here because the test above passes only with a current wave. Listeners and
  // the event run before the increment, so they still see the cleared wave's index.
  Patches[currentPatchIndex].OnCompletePatch.Invoke();
  Events(game).Emit(game, "wave_cleared", {{"level", GetName()}, {"wave", currentPatchIndex}});
  currentPatchIndex += 1;
  // With three waves the index goes 0, 1, 2; at 3 it equals the size and the ending begins.
  if (currentPatchIndex < static_cast<int>(Patches.size())) {
    ActivatePatch();
    return;
  }
  currentPatchIndex = 0;
  allWavesCleared_ = true;
  if (outcome_ == Outcome::Lost) return;  // the soldier fell first: the defeat stands
  // Settled before the delay, so a player death during the 1.5 or 2.5 seconds no longer turns the
  // win into a loss.
  outcome_ = Outcome::Won;
  if (EndCutscene)
    Invoke("StartEndCutscene", 1.5f);
  else
    Invoke("LevelComplete", 2.5f);
}

void LevelManagerBrasshold::OnPlayerDeath() {
  // Waves are not stopped by a loss: they may still clear, but AdvanceWhenCleared then returns
  // before scheduling the victory.
  if (outcome_ == Outcome::Undecided) outcome_ = Outcome::Lost;
}

void LevelManagerBrasshold::EnemyCount() {
  if (LevelKillFeed* feed = RoleActor<LevelKillFeed>(GetGame())) feed->OnEnemyKilled();
}

void LevelManagerBrasshold::StartEndCutscene() {
  CutscenePlayer* cutscene = EndCutscene.Get();
  // The handle was set when this call was scheduled, but the cutscene may have gone during the
  // delay; the victory then follows directly.
  if (!cutscene) {
    LevelComplete();
    return;
  }
  ShowHud(false);
  BeginCutscene(*cutscene, 5.0f, true, &LevelManagerBrasshold::EndEndCutscene);
}

// Reached by the delayed call when there is no closing cutscene, or after that cutscene ends. The
// panel follows the victory animation by two real seconds.
void LevelManagerBrasshold::LevelComplete() {
  Game& game = GetGame();
  LevelHud* hud = RoleActor<LevelHud>(game);
  if (hud) {
    if (GameObject* canvas = hud->Canvas.Get())
      if (auto* c = canvas->GetComponent<bh::Canvas>()) c->SetEnabled(true);
    SetShown(hud->GameplayUI, false);
    SetShown(hud->VictoryAnim, true);
  }
  PlaySfx(game, "UI_Game_Complete");
  // The level may end with a picked-up weapon in the hands; the slot weapon is shown again for the
  // ending.
  if (LevelWeaponSlots* slots = RoleActor<LevelWeaponSlots>(game); slots && slots->SwitchedFromPickup)
    if (LevelPlayer* player = playerControllerBrasshold.Get()) player->ShowWeapon();
  Events(game).Emit(game, "victory_sequence", {{"level", GetName()}});
  game.GetScheduler().After(
      2.0f, TimeKind::Real,
      [&game] {
        // Looks the HUD up again when the timer fires instead of keeping a pointer across the two
        // seconds.
        if (LevelHud* h = RoleActor<LevelHud>(game)) h->VictoryPanel();
      },
      this);
}

void LevelManagerBrasshold::TaskActivate() {
  if (LevelHud* hud = RoleActor<LevelHud>(GetGame())) SetShown(hud->GameplayUI, false);
  Invoke("TaskUiActivate", 1.5f);
}

void LevelManagerBrasshold::TaskUiActivate() {
  if (LevelHud* hud = RoleActor<LevelHud>(GetGame())) SetShown(hud->GameplayUI, false);
  EnemyPatch* w = CurrentPatch();
  // The task may have been resolved during the 1.5 second wait. TaskCompelte clears istask, so no
  // popup appears for a finished task.
  if (!w || !w->istask || w->TutorialID.empty()) return;
  if (LevelTutorials* tutorials = RoleActor<LevelTutorials>(GetGame())) {
    tutorials->HideAllTutorials();
    tutorials->ShowTutorial(w->TutorialID);
  }
}

// Undoes the task setup of ActivatePatch by releasing the gun and letting enemies fire again. It
// doesn't move to the next wave, which still depends on the clearing test after a death report.
void LevelManagerBrasshold::TaskCompelte() {
  if (EnemyPatch* w = CurrentPatch()) w->istask = false;
  if (LevelGun* gun = RoleActor<LevelGun>(GetGame())) gun->isPatchTask = false;
  if (LevelPlayer* player = playerControllerBrasshold.Get()) {
    player->isAiStartFire = true;
    player->StopShootingAndTakeShelter();
  }
  if (LevelHud* hud = RoleActor<LevelHud>(GetGame())) SetShown(hud->GameplayUI, true);
}

}  // namespace bh
