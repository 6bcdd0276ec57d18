#pragma once
// Tween shortcuts for UI elements: fill amounts, colours and fades, canvas-group fades, anchored
// positions and sizes, slider values and scroll positions. Each tween targets the component it
// animates, so killing that target (Tweens().KillTarget(image)) stops it and destroying the
// component ends it quietly. Start values are read when the tween starts. Durations are seconds
// [Limits: >= 0]. A null element gives an inactive handle and a warning.
#include "platform/math/Color.h"
#include "platform/math/Vector.h"
#include "platform/tween/Tween.h"

namespace bh {

class CanvasGroup;
class Graphic;
class Image;
class RectTransform;
class ScrollRect;
class Slider;

/// An image's fill amount to 'to' [0..1].
Tween DOFillAmount(Image* image, float to, float duration);
/// A graphic's colour (an image's tint, a text's colour) to 'to'.
Tween DOColor(Graphic* graphic, Color to, float duration);
/// Only the alpha of a graphic's colour to 'to'.
Tween DOFade(Graphic* graphic, float to, float duration);
/// A canvas group's alpha to 'to', fading everything below it.
Tween DOFade(CanvasGroup* group, float to, float duration);
/// Anchored position to 'to' (both axes, or one of them).
Tween DOAnchorPos(RectTransform* rect, Vector2 to, float duration);
Tween DOAnchorPosX(RectTransform* rect, float to, float duration);
Tween DOAnchorPosY(RectTransform* rect, float to, float duration);
/// Size delta to 'to'.
Tween DOSizeDelta(RectTransform* rect, Vector2 to, float duration);
/// A slider's value to 'to' (each step raises its value-changed event, as a drag would).
Tween DOValue(Slider* slider, float to, float duration);
/// A scroll view's normalized position on one axis to 'to'.
Tween DOHorizontalNormalizedPos(ScrollRect* scroll, float to, float duration);
Tween DOVerticalNormalizedPos(ScrollRect* scroll, float to, float duration);

}  // namespace bh
