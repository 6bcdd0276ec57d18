/*
 * Kicks the four crosshair lines outward and eases them back, then hides the hit mark. Start
 * registers the animator and records where the lines rest, and it has to run before a shake.
 * PlayRecoilShake only sets up the tweens and returns; they do the moving afterwards.
 */
#include "game/player/CrosshairShakeAnimator.h"

#include "platform/core/Game.h"
#include "platform/core/Singleton.h"
#include "platform/random/Random.h"
#include "platform/ui/UITweens.h"

namespace bh {

void CrosshairShakeAnimator::DescribeFields(FieldBuilder<CrosshairShakeAnimator>& f) {
  f("top", &CrosshairShakeAnimator::top)("bottom", &CrosshairShakeAnimator::bottom)(
      "left", &CrosshairShakeAnimator::left)("right", &CrosshairShakeAnimator::right)(
      "hitmark", &CrosshairShakeAnimator::hitmark)("spacing", &CrosshairShakeAnimator::spacing)(
      "shakeMagnitude", &CrosshairShakeAnimator::shakeMagnitude)("expandTime", &CrosshairShakeAnimator::expandTime)(
      "returnTime", &CrosshairShakeAnimator::returnTime);
}

void CrosshairShakeAnimator::RegisterMethods(MethodTableBuilder<CrosshairShakeAnimator>& m) {
  m.Add("PlayRecoilShake", &CrosshairShakeAnimator::PlayRecoilShake);
}

CrosshairShakeAnimator* CrosshairShakeAnimator::instance() {
  return Singleton::Registered<CrosshairShakeAnimator>(Game::Current());
}

void CrosshairShakeAnimator::Start() {
  Singleton::RegisterLast(*this);
  auto rest = [](const Handle<RectTransform>& line) { return line ? line->GetAnchoredPosition() : Vector2{}; };
  // Taken once, so kicks are measured from the same place on each shot and do not add up under
  // rapid fire.
  top0 = rest(top);
  bottom0 = rest(bottom);
  left0 = rest(left);
  right0 = rest(right);
}

void CrosshairShakeAnimator::OnDestroy() { Singleton::Unregister(*this); }

void CrosshairShakeAnimator::PlayRecoilShake() {
  struct Line {
    RectTransform* rect;
    Vector2 rest;
    Vector2 outward;
  };
  const Line lines[] = {{top.Get(), top0, {0, 1}},
                        {bottom.Get(), bottom0, {0, -1}},
                        {left.Get(), left0, {-1, 0}},
                        {right.Get(), right0, {1, 0}}};
  Random& random = GetGame().GetRandom();
  for (const Line& line : lines) {
    if (!line.rect) continue;
    // With spacing 30 and magnitude 6 the top line jumps 24 to 36 units up and at most 6 sideways.
    const Vector2 kick = line.outward * spacing + random.InsideUnitCircle() * shakeMagnitude;
    DOAnchorPos(line.rect, line.rest + kick, expandTime).SetEase(Ease::OutQuad);
    // Delayed by expandTime so that the return begins when the outward move is over.
    DOAnchorPos(line.rect, line.rest, returnTime)
        .SetDelay(expandTime)
        .SetEase(Ease::InSine)
        .OnComplete([mark = hitmark] {
          // Runs once per line that exists; repeats do no harm. The handle is captured by value,
          // so the callback does not depend on this component still being there.
          if (GameObject* g = mark.Get()) g->SetActive(false);
        });
  }
}

}  // namespace bh
