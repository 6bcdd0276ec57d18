#pragma once
// The crosshair's recoil: its four lines jump outward by a random amount on each shot and settle
// back; the hit mark shown for a hit hides when they are back.
#include "platform/core/Component.h"
#include "platform/ui/RectTransform.h"

namespace bh {

class CrosshairShakeAnimator : public Component {
  BH_COMPONENT(CrosshairShakeAnimator, Component)

 public:
  Handle<RectTransform> top;
  Handle<RectTransform> bottom;
  Handle<RectTransform> left;
  Handle<RectTransform> right;
  Handle<GameObject> hitmark;
  float spacing = 30.0f;
  float shakeMagnitude = 6.0f;
  float expandTime = 0.05f;
  float returnTime = 0.1f;
  Vector2 top0, bottom0, left0, right0;

  /// The animator that started last.
  static CrosshairShakeAnimator* instance();

  void Start() override;
  void OnDestroy() override;
  void PlayRecoilShake();

  static void DescribeFields(FieldBuilder<CrosshairShakeAnimator>& f);
  static void RegisterMethods(MethodTableBuilder<CrosshairShakeAnimator>& m);
};

}  // namespace bh
