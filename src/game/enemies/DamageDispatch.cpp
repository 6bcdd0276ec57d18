#include "game/enemies/DamageDispatch.h"

#include <span>

#include "game/core/GameplayEvents.h"
#include "game/core/LevelRoles.h"
#include "game/enemies/DamageReceivers.h"
#include "game/enemies/EnemyIdleDeathAI.h"
#include "platform/core/Game.h"
#include "platform/core/GameObject.h"

namespace bh {

namespace {

// A kind of receiver: its name in the hit log and where, from the object hit, it is looked for.
struct DamageRoute {
  const char* kind;
  DamageReceiver* (*find)(const DamageInfo& info, GameObject& object);
  // The hit's head flag means something to this kind (it is logged as a headshot).
  bool headshots = false;
};

// The player's controller on the object hit or an ancestor.
DamageReceiver* FindPlayer(const DamageInfo&, GameObject& object) {
  return dynamic_cast<DamageReceiver*>(object.GetComponentInParent<LevelPlayer>());
}

// Each receiver kind is registered here once; the two orders say which kinds a source reaches and
// which wins when several are on the object hit and its ancestors.
constexpr DamageRoute kPlayer{"player", FindPlayer};
constexpr DamageRoute kSoldier{"soldier", SoldierDamageable::Find, true};
constexpr DamageRoute kCar{"car", CarDamageable::Find};
constexpr DamageRoute kHostage{"hostage", HostageHittable::Find};
constexpr DamageRoute kBarrel{"barrel", BarrelHittable::Find};
constexpr DamageRoute kIdleEnemy{"idle_enemy", EnemyIdleDeathAI::Find};
constexpr DamageRoute kHelicopter{"helicopter", HelicopterDamageable::Find};
constexpr DamageRoute kPathHelicopter{"path_helicopter", PathHelicopterDamageable::Find};
constexpr DamageRoute kDrone{"drone", DroneDamageable::Find};
constexpr DamageRoute kTarget{"target", TargetDamageable::Find};

// Bullets and direct hits reach everyone who can be hurt.
constexpr DamageRoute kHitOrder[] = {kPlayer,     kSoldier,        kCar,   kHostage, kBarrel, kIdleEnemy,
                                     kHelicopter, kPathHelicopter, kDrone, kTarget};
// Explosions never hurt the player, and hostages and barrels do not react to them.
constexpr DamageRoute kExplosionOrder[] = {kSoldier, kIdleEnemy, kCar, kHelicopter, kPathHelicopter, kDrone, kTarget};

std::span<const DamageRoute> RoutesFor(DamageSource source) {
  if (source == DamageSource::Explosion) return kExplosionOrder;
  return kHitOrder;
}

struct Match {
  const DamageRoute* route = nullptr;
  DamageReceiver* receiver = nullptr;
};

Match FindReceiver(const DamageInfo& info, GameObject& object) {
  for (const DamageRoute& route : RoutesFor(info.source))
    if (DamageReceiver* receiver = route.find(info, object)) return {&route, receiver};
  return {};
}

void LogBulletHit(Game& game, const DamageInfo& info, GameObject& object, const Match& match) {
  const auto* receiverComponent = dynamic_cast<const Component*>(match.receiver);
  Events(game).Emit(game, "projectile_hit",
                    {{"object", object.GetName()},
                     {"receiver", match.route ? match.route->kind : "none"},
                     {"damage", info.amount},
                     {"headshot", match.route && match.route->headshots && info.headHit},
                     {"enemy", receiverComponent ? ObjectPath(*receiverComponent->GetGameObject()) : std::string()}});
}

}  // namespace

const char* DealDamage(Game& game, const DamageInfo& info) {
  GameObject* object = info.object.Get();
  if (!object) return "none";
  const Match match = FindReceiver(info, *object);
  if (info.source == DamageSource::Bullet) LogBulletHit(game, info, *object, match);
  if (match.receiver) match.receiver->ReceiveDamage(info);
  // Whatever else listens on the object hit (a breakable prop, a counter) hears the damage too.
  if (!info.message.empty())
    if (GameObject* still = info.object.Get()) still->SendMessage(info.message, MethodArg{info.amount});
  return match.route ? match.route->kind : "none";
}

}  // namespace bh
