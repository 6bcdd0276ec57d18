/*
 * Hands a weapon lying in the level to the slot manager, along one of two paths, and then destroys
 * the pick-up's object. Touch leads from the trigger callback through a delayed call to
 * ActivateNewWeapon. The rescue task ends through TaskVideo or MissOut, which both go through
 * ReopenTheFight to undo the task's hold on the wave, the gun and the HUD. The level, player and
 * HUD are looked up at each use, and a missing one skips its step.
 */
#include "game/weapons/WeaponPickUp.h"

#include "game/ads/roles/RewardedAds.h"
#include "game/analytics/roles/LevelAnalytics.h"
#include "game/core/AuthoredObjects.h"
#include "game/core/LevelManagerBrasshold.h"
#include "game/core/RoleActor.h"
#include "game/core/roles/LevelHud.h"
#include "game/player/roles/LevelGun.h"
#include "game/player/roles/LevelPlayer.h"
#include "game/tutorial/roles/LevelTutorials.h"
#include "game/weapons/WeaponSlotManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Singleton.h"
#include "platform/physics/Collider.h"

namespace bh {

WeaponPickUp* WeaponPickUp::Instance() { return Singleton::Registered<WeaponPickUp>(); }

void WeaponPickUp::Awake() { Singleton::RegisterLast(*this); }

void WeaponPickUp::OnTriggerStay(Collider* other) {
  // The trigger reports for as long as the bodies overlap, so isPicked keeps the delayed call from
  // being queued again.
  if (isPicked || !other || other->GetGameObject()->GetLayer() != kPlayerLayer) return;
  LevelPlayer* player = RoleActor<LevelPlayer>(GetGame());
  Animator* anim = player ? player->GetComponentInChildren<Animator>(true) : nullptr;
  if (!anim || !anim->GetBool("Shelter")) return;
  isPicked = true;
  // The method is found by this string, which has to match the name given in RegisterMethods.
  Invoke("ActivateNewWeapon", 0.5f);
}

void WeaponPickUp::ActivateNewWeapon() {
  if (isgiveOnAD) return;
  if (WeaponSlotManager* slots = WeaponSlotManager::instance()) slots->PickupWeapon(PickupWeaponType);
  if (isChangePos)
    if (LevelManagerBrasshold* level = LevelManagerBrasshold::Instance()) level->OnEnemyDeath();
  GetGame().Destroy(GetGameObject());
}

void WeaponPickUp::TaskVideo() {
  // The ad's callback runs later, when the pick-up may be gone; the handle then yields null and
  // nothing happens.
  Handle<WeaponPickUp> self(this);
  ShowRewardedAd(GetGame(), [self] {
    WeaponPickUp* pickUp = self.Get();
    if (!pickUp) return;
    Game& game = pickUp->GetGame();
    LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
    EnemyPatch* wave = level ? level->CurrentPatch() : nullptr;
    if (wave && !wave->TutorialID.empty())
      if (LevelTutorials* tutorials = RoleActor<LevelTutorials>(game)) tutorials->HideAllTutorials();
    pickUp->ReopenTheFight();
    if (WeaponSlotManager* slots = WeaponSlotManager::instance()) slots->PickupWeapon(pickUp->PickupWeaponType);
    game.Destroy(pickUp->GetGameObject());
    if (pickUp->isChangePos && level) level->OnEnemyDeath();
    if (LevelAnalytics* analytics = RoleActor<LevelAnalytics>(game)) analytics->AnalyticsCustomEvent("TaskRewarded");
  });
}

void WeaponPickUp::MissOut() {
  Game& game = GetGame();
  LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
  EnemyPatch* wave = level ? level->CurrentPatch() : nullptr;
  if (wave && !wave->TutorialID.empty()) {
    if (LevelTutorials* tutorials = RoleActor<LevelTutorials>(game)) tutorials->HideAllTutorials();
    // No null check is needed for level here: wave can be set only when level is.
    if (isChangePos) level->OnEnemyDeath();
  }
  if (LevelPlayer* player = RoleActor<LevelPlayer>(game)) player->isAiStartFire = true;
  ReopenTheFight();
  game.Destroy(GetGameObject());
}

// The rescue task is over: the wave may be fought and the HUD comes back.
// FIXME: helicopters are not built yet; once they are, both ends of the task let them fire.
void WeaponPickUp::ReopenTheFight() {
  Game& game = GetGame();
  LevelManagerBrasshold* level = LevelManagerBrasshold::Instance();
  if (EnemyPatch* wave = level ? level->CurrentPatch() : nullptr) wave->istask = false;
  if (LevelPlayer* player = RoleActor<LevelPlayer>(game))
    if (LevelGun* gun = player->SlotGun()) gun->isPatchTask = false;
  if (LevelHud* hud = RoleActor<LevelHud>(game)) SetShown(hud->GameplayUI, true);
}

}  // namespace bh
