#pragma once
// The rewarded ad as the weapon shop, the weapon slots and the pick-ups ask for it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Singleton.h"

namespace bh {

/// Shows rewarded ads. Without one (no ad manager, no ad ready) nothing happens.
class RewardedAds : public Component {
  BH_REGISTERED_ROLE(RewardedAds)

 public:
  using Super = Component;
  /// Shows a rewarded ad; 'onReward' runs on the game thread once it was watched to the end, and
  /// never when no ad could be shown or it was closed early.
  virtual void ShowRewarded(std::function<void()> onReward) = 0;
};

/// Shows a rewarded ad through the game's ad manager; nothing happens without one.
inline void ShowRewardedAd(Game& game, std::function<void()> onReward) {
  if (RewardedAds* ads = Singleton::FindAndKeep<RewardedAds>(game)) ads->ShowRewarded(std::move(onReward));
}

}  // namespace bh
