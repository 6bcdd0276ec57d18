#pragma once
// The guided button-by-button tutorial as the player sees it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include <string>

#include "platform/core/Component.h"

namespace bh {

/// The guided button-by-button tutorial.
class LevelGuidedTutorial : public Component {
  BH_REGISTERED_ROLE(LevelGuidedTutorial)

 public:
  using Super = Component;
  /// Starts the sequence of that name (for instance "Seq_GamePlayShotgun").
  virtual void StartTutorial(const std::string& sequence) = 0;
};

}  // namespace bh
