/*
 * Turns presses and drags into a value, and the value into anchors. A pointer position becomes a
 * fraction of the area, then a value through SetNormalizedValue, and ends in Set, which stores it,
 * moves the fill and handle and raises the event. Awake and OnEnable instead clamp the stored
 * value directly, without raising the event.
 */
#include "platform/ui/Slider.h"

#include "platform/math/Mathf.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransformUtility.h"

namespace bh {

float Slider::Clamped(float v) const {
  float c = Mathf::Clamp(v, minValue_, maxValue_);
  if (wholeNumbers_) c = Mathf::Round(c);
  return c;
}

float Slider::GetValue() const { return wholeNumbers_ ? Mathf::Round(value_) : value_; }

void Slider::Set(float v, bool notify) {
  const float c = Clamped(v);
  // The clamped value is compared, so pushing 12 into a slider already at its maximum of 10 does
  // nothing.
  if (c == value_) return;
  value_ = c;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) { Set(v, true); }
void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::SetMinValue(float v) {
  if (minValue_ == v) return;
  minValue_ = v;
  Set(value_, true);
  // Set returns early when the value still fits, yet its fraction has changed: 5 is 0.5 of 0..10
  // but about 0.17 of 4..10. The visuals are therefore updated here as well.
  UpdateVisuals();
}

void Slider::SetMaxValue(float v) {
  if (maxValue_ == v) return;
  maxValue_ = v;
  Set(value_, true);
  UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
  if (wholeNumbers_ == whole) return;
  wholeNumbers_ = whole;
  Set(value_, true);
  UpdateVisuals();
}

float Slider::GetNormalizedValue() const {
  if (Mathf::Abs(maxValue_ - minValue_) < 1e-6f) return 0.0f;
  return Mathf::InverseLerp(minValue_, maxValue_, GetValue());
}

void Slider::SetNormalizedValue(float t) { SetValue(Mathf::Lerp(minValue_, maxValue_, t)); }

void Slider::Awake() {
  Selectable::Awake();
  value_ = Clamped(value_);
}

void Slider::OnEnable() {
  Selectable::OnEnable();
  value_ = Clamped(value_);
  UpdateVisuals();
}

void Slider::UpdateVisuals() {
  const int axis = Axis();
  const float t = GetNormalizedValue();
  if (RectTransform* fill = fillRect.Get()) {
    Vector2 min = Vector2::zero(), max = Vector2::one();
    Image* image = fill->GetComponent<Image>();
    // A Filled image keeps the full anchors and shows the fraction through its fill amount.
    // Another fill is stretched: t = 0.25 gives anchors 0..0.25, or 0.75..1 when reversed.
    if (image && image->type == Image::Type::Filled) {
      image->SetFillAmount(t);
    } else if (Reversed()) {
      min[axis] = 1.0f - t;
    } else {
      max[axis] = t;
    }
    fill->SetAnchors(min, max);
  }
  if (RectTransform* handle = handleRect.Get()) {
    Vector2 min = Vector2::zero(), max = Vector2::one();
    // Equal anchors pin the handle to one point along the axis; across it the handle spans its
    // parent.
    min[axis] = max[axis] = Reversed() ? 1.0f - t : t;
    handle->SetAnchors(min, max);
  }
}

void Slider::UpdateDrag(const PointerEventData& e) {
  // The area the value runs along: the handle's parent, else the fill's.
  RectTransform* area = nullptr;
  if (RectTransform* h = handleRect.Get()) area = h->ParentRectTransform();
  if (!area)
    if (RectTransform* f = fillRect.Get()) area = f->ParentRectTransform();
  if (!area) return;
  const int axis = Axis();
  const Rect r = area->GetRect();
  // The negated test turns away a NaN size as well as zero, before the division below.
  if (!(r.size()[axis] > 0.0f)) return;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*area, e.position, nullptr, local)) return;
  local -= r.position();
  // In an area 200 wide, a point 150 from the left with no offset gives 0.75, or 0.25 when
  // reversed.
  const float t = Mathf::Clamp01((local - offset_)[axis] / r.size()[axis]);
  SetNormalizedValue(Reversed() ? 1.0f - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
  if (!MayDrag()) return;
  Selectable::OnPointerDown(e);
  offset_ = Vector2::zero();
  RectTransform* handle = handleRect.Get();
  // A press on the handle leaves the value as it is until a drag follows.
  if (handle && RectTransformUtility::RectangleContainsScreenPoint(*handle, e.pressPosition)) {
    // Grabbing the handle keeps the grip point under the finger instead of jumping to it.
    Vector2 local;
    if (RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, e.pressPosition, nullptr, local))
      offset_ = local;
  } else {
    UpdateDrag(e);
  }
}

void Slider::OnDrag(PointerEventData& e) {
  if (MayDrag()) UpdateDrag(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

}  // namespace bh
