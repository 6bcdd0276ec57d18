#pragma once
// The splash screen as the connection check sees it: what it releases once the game may start.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"

namespace bh {

/// The splash screen, waiting to load the game.
class SplashScreen : public Component {
  BH_REGISTERED_ROLE(SplashScreen)

 public:
  using Super = Component;
  /// Fills the splash bar, then loads the menu.
  virtual void LoadGame() = 0;
};

}  // namespace bh
