#include "game/player/CrosshairShakeAnimator.h"
// SKELETON
namespace bh {
CrosshairShakeAnimator* CrosshairShakeAnimator::instance() { return nullptr; }
void CrosshairShakeAnimator::Start() {}
void CrosshairShakeAnimator::OnDestroy() {}
void CrosshairShakeAnimator::PlayRecoilShake() {}
void CrosshairShakeAnimator::DescribeFields(FieldBuilder<CrosshairShakeAnimator>&) {}
void CrosshairShakeAnimator::RegisterMethods(MethodTableBuilder<CrosshairShakeAnimator>&) {}
}  // namespace bh
