#pragma once
// The menu as the panels it hosts (the weapon shop) see it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"

namespace bh {

/// The menu around its panels: the top bar's counters of the saved cash and gold, and its notice
/// that no ad can be shown.
class MenuPanelHost : public Component {
  BH_REGISTERED_ROLE(MenuPanelHost)

 public:
  using Super = Component;
  /// Shows the saved cash and gold again, after a purchase spent some.
  virtual void RefreshCounters() = 0;
  /// Says for a moment that there is no ad to watch (a reward button pressed without an ad).
  virtual void ShowNoAdNotice() = 0;
};

}  // namespace bh
