#include "game/enemies/EnemyIdleDeathAI.h"
// SKELETON
namespace bh {
void EnemyIdleDeathAI::Awake() {}
void EnemyIdleDeathAI::OnDestroy() {}
void EnemyIdleDeathAI::TakeDamage(float) {}
void EnemyIdleDeathAI::Die() {}
void EnemyIdleDeathAI::DescribeFields(FieldBuilder<EnemyIdleDeathAI>&) {}
void EnemyHealth::TakeDamage(float) {}
}  // namespace bh
