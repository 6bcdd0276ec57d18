#pragma once
// The remote-configured ad pacing as the in-level manager reads it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"

namespace bh {

/// The remote-configured ad behaviour: which interstitial pacing applies.
class LevelAdVariants : public Component {
  BH_REGISTERED_ROLE(LevelAdVariants)

 public:
  using Super = Component;
  /// 1: after even levels; 2: after the levels listed per chapter; anything else: after every win.
  virtual int GetCurrentVariation() const = 0;
};

}  // namespace bh
