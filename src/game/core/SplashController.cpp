/*
 * Runs the splash bar and then loads the menu scene. LoadGame latches loading_, emits
 * splash_loading, then either tweens the bar or, with no image, waits fillDuration on a real-time
 * timer. Each tween update rewrites the label from the image's current fill through PercentText,
 * so the text follows the bar.
 */
#include "game/core/SplashController.h"

#include <cmath>

#include <fmt/format.h>

#include "game/core/GameplayEvents.h"
#include "platform/core/Singleton.h"
#include "platform/scene/SceneManager.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/UITweens.h"

namespace bh {

namespace {

constexpr int kMenuScene = 1;

}  // namespace

SplashController* SplashController::Instance(Game& game) { return Singleton::FindAndKeep<SplashController>(game); }

std::string SplashController::PercentText(float fill) {
  // In float, as the bar's own value is: 0.025 shows 2% and 0.035 shows 4%. nearbyint rounds
  // halves to even in the default rounding mode.
  const float percent = fill * 100.0f;
  return fmt::format("{}%", static_cast<int>(std::nearbyint(percent)));
}

void SplashController::LoadGame() {
  // A repeated call would emit the event again and start a second load.
  if (loading_) return;
  loading_ = true;
  Game& game = GetGame();
  Events(game).Emit(game, "splash_loading");
  Image* fill = fillImage.Get();
  if (!fill) {
    game.GetScheduler().After(
        fillDuration, TimeKind::Real, [&game] { SceneManager::Of(game).LoadScene(kMenuScene); }, this);
    return;
  }
  fill->SetFillAmount(0.0f);
  if (Text* text = percentage.Get()) text->text = PercentText(0.0f);
  Handle<SplashController> self(this);
  DOFillAmount(fill, 1.0f, fillDuration)
      .SetEase(Ease::Linear)
      .SetUpdate(true)
      .OnUpdate([self, fill = Handle<Image>(fill)] {
        // The controller or the image can go away while the tween runs, so both handles are
        // resolved again on every update.
        SplashController* s = self.Get();
        Image* image = fill.Get();
        if (!s || !image) return;
        if (Text* text = s->percentage.Get()) text->text = PercentText(image->GetFillAmount());
      })
      .OnComplete([self] {
        if (SplashController* s = self.Get()) SceneManager::Of(s->GetGame()).LoadScene(kMenuScene);
      });
}

}  // namespace bh
