#pragma once
// One hit as every damage dealer describes it (a projectile, an explosion, a direct blow) and every
// kind of actor that can be hurt receives it. Both the player and the enemies include this, so it
// depends on neither.
#include <string>

#include "platform/core/Object.h"
#include "platform/math/Math.h"

namespace bh {

class Collider;
class GameObject;

/// What dealt a hit; the receivers and the matching rules differ by it.
enum class DamageSource { Bullet, Explosion, Other };

/// One hit on one object.
struct DamageInfo {
  /// Non-negative; each receiver kind decides what it does with it (aircraft take explosions triple).
  float amount = 0.0f;
  DamageSource source = DamageSource::Other;
  /// A bullet's direction of flight; an explosion's push (from its centre towards the soldier it
  /// reaches, zero for everything else); unit length or zero.
  Vector3 direction;
  /// Where the hit landed: the contact point, or the object's position when there is none.
  Vector3 point;
  /// The object hit, from which the receivers are looked for (a contact names the body's object,
  /// an explosion the collider's).
  Handle<GameObject> object;
  /// The collider touched, when the hit came from one.
  Handle<Collider> collider;
  /// The object hit is the head.
  bool headHit = false;
  /// The projectile or explosion that dealt the hit; the projectile does not know who fired it.
  Handle<GameObject> dealer;
  /// By-name message every component of the object hit hears with the amount once the receiver
  /// has taken the hit; empty for none.
  std::string message;
};

/// The push (N*s) a hit gives the body it kills: along the bullet's flight, away from the blast,
/// nothing for other hits.
inline Vector3 DeathPush(const DamageInfo& info) {
  switch (info.source) {
    case DamageSource::Bullet:
      return info.direction * 30.0f;
    case DamageSource::Explosion:
      return info.direction * 140.0f;
    case DamageSource::Other:
      break;
  }
  return Vector3::zero();
}

/// An actor that can be hurt. The dispatch picks at most one receiver per hit and hands it the whole
/// record; each kind turns it into its own reaction.
class DamageReceiver {
 public:
  virtual ~DamageReceiver() = default;
  virtual void ReceiveDamage(const DamageInfo& info) = 0;
};

}  // namespace bh
