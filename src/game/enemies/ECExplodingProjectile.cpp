#include "game/enemies/ECExplodingProjectile.h"
// SKELETON
namespace bh {
void ECExplodingProjectile::Awake() {}
void ECExplodingProjectile::Update() {}
void ECExplodingProjectile::FixedUpdate() {}
void ECExplodingProjectile::OnCollisionEnter(const Collision&) {}
void ECExplodingProjectile::ApplyDamage() {}
void ECExplodingProjectile::DescribeFields(FieldBuilder<ECExplodingProjectile>& f) { f("damage", &ECExplodingProjectile::damage); }
}  // namespace bh
