#pragma once
// Stand-ins for the outside services the game reaches through roles, for tests that check what
// the game asks of them: analytics that keep the custom events sent, and a rewarded-ad manager
// whose ad is watched to the end or closed early.
#include <functional>
#include <string>
#include <vector>

#include "game/ads/roles/RewardedAds.h"
#include "game/analytics/roles/LevelAnalytics.h"

namespace bh::test {

class RecordingAnalytics : public LevelAnalytics {
  BH_COMPONENT(RecordingAnalytics, LevelAnalytics)
 public:
  std::vector<std::string> events;
  void LevelStart(const std::string&, int) override {}
  void LevelComplete(const std::string&, int) override {}
  void AnalyticsCustomEvent(const std::string& name) override { events.push_back(name); }
};

class ScriptedAds : public RewardedAds {
  BH_COMPONENT(ScriptedAds, RewardedAds)
 public:
  /// Whether the next ad is watched to the end (and rewards).
  bool completes = true;
  int shown = 0;
  void ShowRewarded(std::function<void()> onReward) override {
    ++shown;
    if (completes) onReward();
  }
};

}  // namespace bh::test
