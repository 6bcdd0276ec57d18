#pragma once
// The ad manager as the in-level manager uses it.
// Role headers live in a roles/ folder of the area that defines what the role means; they
// depend on the platform and the content records only, never on concrete components.
#include "platform/core/Component.h"

namespace bh {

/// The ad manager as the in-level manager uses it.
class LevelAds : public Component {
  BH_REGISTERED_ROLE(LevelAds)

 public:
  using Super = Component;
  /// Shows an interstitial when one is ready; no result.
  virtual void Show_InterstitialAd() = 0;
  virtual void ShowBanner() = 0;
};

}  // namespace bh
