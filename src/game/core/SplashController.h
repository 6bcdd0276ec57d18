#pragma once
// The splash scene's loading bar: once the connection check lets the game start, the bar fills
// in real time with its percentage beside it, then the menu loads.
#include <string>

#include "game/core/roles/SplashScreen.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace bh {

class SplashController : public SplashScreen {
  BH_COMPONENT(SplashController, SplashScreen)

 public:
  Handle<Image> fillImage;
  /// Seconds of real time the bar takes to fill [Limits: >= 0].
  float fillDuration = 1.0f;
  Handle<Text> percentage;

  /// The splash screen among the loaded scenes, found on first access and kept; null when none.
  static SplashController* Instance(Game& game);
  void LoadGame() override;

  /// A fill of 0..1 as the percentage shows it: whole percents, halves to the even neighbour.
  static std::string PercentText(float fill);

  static void DescribeFields(FieldBuilder<SplashController>& f) {
    f("fillImage", &SplashController::fillImage)("fillDuration", &SplashController::fillDuration)(
        "percentage", &SplashController::percentage);
  }

 private:
  bool loading_ = false;
};

}  // namespace bh
