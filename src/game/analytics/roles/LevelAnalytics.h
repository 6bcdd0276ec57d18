#pragma once
// The analytics entry points the level reports to.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include <string>

#include "platform/core/Component.h"

namespace bh {

/// The analytics entry points the level reports to.
class LevelAnalytics : public Component {
  BH_REGISTERED_ROLE(LevelAnalytics)

 public:
  using Super = Component;
  virtual void LevelStart(const std::string& mode, int levelNo) = 0;
  virtual void LevelComplete(const std::string& mode, int levelNo) = 0;
  /// An event of the first analytics service, by name.
  virtual void AnalyticsCustomEvent(const std::string& name) = 0;
};

}  // namespace bh
