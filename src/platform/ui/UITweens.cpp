/*
 * Animates UI properties by giving one shared template a getter, a setter, an end value and a
 * duration. The template checks the element, wraps both functions and registers the tween with the
 * tween manager of the element's game. The public functions differ only in the property they read
 * and write. Nothing here stops an earlier tween on the same property, so callers that restart an
 * animation have to kill the old one themselves.
 */
#include "platform/ui/UITweens.h"

#include "platform/tween/TweenManager.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"

namespace bh {

namespace {

// The value is read and written through a weak handle, so a tween outliving its element by a
// frame touches nothing; the target makes the tween die with the element.
template <class C, class Get, class Set, class V>
Tween Make(C* element, const char* what, Get get, Set set, V to, float duration) {
  // A component without a game object is refused like a null one, since the element's game is
  // needed below.
  if (!element || !element->GetGameObject()) {
    // With no element to ask for its game, the log comes from the current one; if there is none,
    // the call fails silently.
    if (Game* g = Game::TryCurrent()) g->GetLog().Warning(fmt::format("{}: no element to animate", what));
    return {};
  }
  // Both lambdas copy this handle because they run after the call has returned, when a raw pointer
  // could dangle.
  Handle<C> h(element);
  using T = std::decay_t<decltype(get(*element))>;
  // T is the getter's decayed result, so one template serves float, Vector2 and Color. A dead
  // element reads as T{}, and its writes are dropped.
  return Tweens(element->GetGame())
      .To([h, get]() -> T { return h ? get(*h.Get()) : T{}; },
          [h, set](T v) {
            if (C* c = h.Get()) set(*c, v);
          },
          to, duration)
      .SetTarget(element);
}

}  // namespace

Tween DOFillAmount(Image* image, float to, float duration) {
  return Make(
      image, "DOFillAmount", [](Image& i) { return i.GetFillAmount(); }, [](Image& i, float v) { i.SetFillAmount(v); },
      to, duration);
}

// Writes alpha too, so it competes with a DOFade running on the same graphic.
Tween DOColor(Graphic* graphic, Color to, float duration) {
  return Make(
      graphic, "DOColor", [](Graphic& g) { return g.color; }, [](Graphic& g, Color v) { g.color = v; }, to, duration);
}

Tween DOFade(Graphic* graphic, float to, float duration) {
  return Make(
      graphic, "DOFade", [](Graphic& g) { return g.color.a; }, [](Graphic& g, float v) { g.color.a = v; }, to,
      duration);
}

Tween DOFade(CanvasGroup* group, float to, float duration) {
  return Make(
      group, "DOFade", [](CanvasGroup& g) { return g.alpha; }, [](CanvasGroup& g, float v) { g.alpha = v; }, to,
      duration);
}

Tween DOAnchorPos(RectTransform* rect, Vector2 to, float duration) {
  return Make(
      rect, "DOAnchorPos", [](RectTransform& r) { return r.GetAnchoredPosition(); },
      [](RectTransform& r, Vector2 v) { r.SetAnchoredPosition(v); }, to, duration);
}

// Re-reads y at every write, so a DOAnchorPosY can run alongside: if that tween has moved y to 40,
// writing x = 50 stores (50, 40).
Tween DOAnchorPosX(RectTransform* rect, float to, float duration) {
  return Make(
      rect, "DOAnchorPosX", [](RectTransform& r) { return r.GetAnchoredPosition().x; },
      [](RectTransform& r, float v) {
        r.SetAnchoredPosition({v, r.GetAnchoredPosition().y});
      },
      to, duration);
}

Tween DOAnchorPosY(RectTransform* rect, float to, float duration) {
  return Make(
      rect, "DOAnchorPosY", [](RectTransform& r) { return r.GetAnchoredPosition().y; },
      [](RectTransform& r, float v) {
        r.SetAnchoredPosition({r.GetAnchoredPosition().x, v});
      },
      to, duration);
}

Tween DOSizeDelta(RectTransform* rect, Vector2 to, float duration) {
  return Make(
      rect, "DOSizeDelta", [](RectTransform& r) { return r.GetSizeDelta(); },
      [](RectTransform& r, Vector2 v) { r.SetSizeDelta(v); }, to, duration);
}

Tween DOValue(Slider* slider, float to, float duration) {
  return Make(
      slider, "DOValue", [](Slider& s) { return s.GetValue(); }, [](Slider& s, float v) { s.SetValue(v); }, to,
      duration);
}

Tween DOHorizontalNormalizedPos(ScrollRect* scroll, float to, float duration) {
  return Make(
      scroll, "DOHorizontalNormalizedPos", [](ScrollRect& s) { return s.GetHorizontalNormalizedPosition(); },
      [](ScrollRect& s, float v) { s.SetHorizontalNormalizedPosition(v); }, to, duration);
}

Tween DOVerticalNormalizedPos(ScrollRect* scroll, float to, float duration) {
  return Make(
      scroll, "DOVerticalNormalizedPos", [](ScrollRect& s) { return s.GetVerticalNormalizedPosition(); },
      [](ScrollRect& s, float v) { s.SetVerticalNormalizedPosition(v); }, to, duration);
}

}  // namespace bh
