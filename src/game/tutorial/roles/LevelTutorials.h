#pragma once
// The tutorial popups as the level flow and the player see them.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include <string>

#include "platform/core/Component.h"

namespace bh {

/// The tutorial popups.
class LevelTutorials : public Component {
  BH_REGISTERED_ROLE(LevelTutorials)

 public:
  using Super = Component;
  /// The showing popup may be shown again after an interruption.
  bool isRepeatable = false;
  virtual void HideAllTutorials() = 0;
  virtual void ShowTutorial(const std::string& id) = 0;
  virtual bool HasActiveTutorial() const = 0;
  virtual void HideCurrentTutorial() = 0;
  virtual void ShowLastTutorial() = 0;
};

}  // namespace bh
