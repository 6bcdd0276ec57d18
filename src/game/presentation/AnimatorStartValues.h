#pragma once
// Writes integer parameters of its animator whenever the object is enabled, before the animator
// first picks a state there (it follows the Animator on its object): characters whose state
// machine chooses their pose by a parameter no game component writes (a turret gunner at his gun,
// a practice dummy on its post) choose it in their prefab.
#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/core/Component.h"

namespace bh {

/// One integer parameter and the value it starts with.
struct AnimatorStartInt {
  std::string parameter;
  int value = 0;
  static void DescribeFields(FieldBuilder<AnimatorStartInt>& f) {
    f("parameter", &AnimatorStartInt::parameter)("value", &AnimatorStartInt::value);
  }
};

class AnimatorStartValues : public Component {
  BH_COMPONENT(AnimatorStartValues, Component)

 public:
  /// The animator written to (empty: the one on this object).
  Handle<Animator> animator;
  std::vector<AnimatorStartInt> ints;

  static void DescribeFields(FieldBuilder<AnimatorStartValues>& f);
  void OnEnable() override;
};

}  // namespace bh
