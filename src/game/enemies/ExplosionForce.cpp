#include "game/enemies/ExplosionForce.h"
// SKELETON
namespace bh {
void explosionForce::Start() {}
void explosionForce::DescribeFields(FieldBuilder<explosionForce>&) {}
}  // namespace bh
