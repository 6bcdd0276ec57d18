#pragma once
// Writes integer parameters of its animator once, when the object starts: characters whose state
// machine picks their pose by a parameter that no game component writes (a turret gunner at his
// gun, a practice dummy on its post) choose it in their prefab.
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
  void Start() override;
};

}  // namespace bh
