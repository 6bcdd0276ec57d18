#include "game/player/CrosshairFollower.h"
// SKELETON
namespace bh {
void CrosshairFollower::Start() {}
void CrosshairFollower::LateUpdate() {}
void CrosshairFollower::DescribeFields(FieldBuilder<CrosshairFollower>&) {}
}  // namespace bh
