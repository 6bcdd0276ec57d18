/*
 * Start loads the gameplay scene after fillDuration, either when the bar's tween completes or,
 * with no fill image, from a real-time timer of the same length.
 */
#include "game/core/SceneLoaderManager.h"

#include "platform/scene/SceneManager.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/UITweens.h"

namespace bh {

namespace {

constexpr int kGameplayScene = 2;

}  // namespace

void SceneLoaderManager::Start() {
  Game& game = GetGame();
  Image* fill = fillImage.Get();
  if (!fill) {
    game.GetScheduler().After(
        fillDuration, TimeKind::Real, [&game] { SceneManager::Of(game).LoadScene(kGameplayScene); }, this);
    return;
  }
  fill->SetFillAmount(0.0f);
  // The completion callback resolves a handle instead of using this, so it does nothing once the
  // component is gone.
  Handle<SceneLoaderManager> self(this);
  DOFillAmount(fill, 1.0f, fillDuration).SetEase(Ease::Linear).SetUpdate(true).OnComplete([self] {
    if (SceneLoaderManager* s = self.Get()) SceneManager::Of(s->GetGame()).LoadScene(kGameplayScene);
  });
}

}  // namespace bh
