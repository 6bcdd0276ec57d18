#pragma once
// The level's kill feedback (a floating xp amount and a short text) as the enemies see it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include <string>

#include "platform/core/Component.h"

namespace bh {

class LevelKillFeedback : public Component {
  BH_REGISTERED_ROLE(LevelKillFeedback)

 public:
  using Super = Component;
  virtual void ShowKillFeedback(int xpAmount, const std::string& subText) = 0;
};

}  // namespace bh
