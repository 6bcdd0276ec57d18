#pragma once
// The mission progress display as the in-level manager sees it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"

namespace bh {

/// The mission progress display.
class LevelMissionProgress : public Component {
  BH_REGISTERED_ROLE(LevelMissionProgress)

 public:
  using Super = Component;
  /// Redraws the display from the saved progress.
  virtual void UpdateUI() = 0;
};

}  // namespace bh
