/*
 * Scrolls content by moving its anchoredPosition, through drags, leftover speed, a spring back to
 * the edge, or a normalized position. UpdateBounds measures view and content in the viewport's
 * local space, and CalculateOffset tells how far the content must shift to cover the view again.
 * Drag handlers and LateUpdate share motion_: a drag moves the content, LateUpdate samples its
 * speed meanwhile and plays that speed out after release. LateUpdate also reports changes of
 * position.
 */
#include "platform/ui/ScrollRect.h"

#include <cmath>

#include "platform/core/Game.h"
#include "platform/math/Mathf.h"
#include "platform/ui/RectTransformUtility.h"

namespace bh {

namespace {
// How far elastic content follows a drag beyond the edge: less and less the further it goes.
float RubberDelta(float overStretching, float viewSize) {
  // The result stays below viewSize in magnitude: 100 units too far in a view of 100 gives (1 - 1
  // / 1.55) * 100, about 35.5.
  return (1.0f - (1.0f / ((Mathf::Abs(overStretching) * 0.55f / viewSize) + 1.0f))) * viewSize *
         Mathf::Sign(overStretching);
}
}  // namespace

RectTransform* ScrollRect::ViewRect() const {
  if (RectTransform* v = viewport.Get()) return v;
  return GetComponent<RectTransform>();
}

bool ScrollRect::UpdateBounds(Bounds& view, Bounds& bounds) const {
  RectTransform* viewRect = ViewRect();
  RectTransform* c = content.Get();
  if (!viewRect || !c || !viewRect->GetTransform() || !c->GetTransform()) return false;
  const Rect vr = viewRect->GetRect();
  view = {vr.min(), vr.max()};

  const Transform* vt = viewRect->GetTransform();
  const Matrix4x4 toView = vt->WorldToLocalMatrix();
  Vector2 lo(Mathf::Infinity, Mathf::Infinity), hi(-Mathf::Infinity, -Mathf::Infinity);
  // Going through world space takes the content's rotation and scale into account; the bounds are
  // the upright box around its corners.
  for (const Vector3& w : c->GetWorldCorners()) {
    const Vector3 p = toView.MultiplyPoint3x4(w);
    lo = Vector2::Min(lo, Vector2(p.x, p.y));
    hi = Vector2::Max(hi, Vector2(p.x, p.y));
  }
  Vector2 size = hi - lo;
  Vector2 center = (lo + hi) * 0.5f;
  const Vector2 excess = view.Size() - size;
  const Vector2 pivot = c->GetPivot();
  // Content smaller than the view is padded to the view's size, on the side away from its pivot.
  // In a view from 0 to 100, content from 40 to 100 with pivot 1 has excess 40, so its centre goes
  // from 70 to 50 and the bounds become 0 to 100. It then counts as resting in place against its
  // pivot side.
  for (int i = 0; i < 2; ++i)
    if (excess[i] > 0.0f) {
      center[i] -= excess[i] * (pivot[i] - 0.5f);
      size[i] = view.Size()[i];
    }
  bounds = {center - size * 0.5f, center + size * 0.5f};
  return true;
}

// Gives the correction needed after the content has moved by delta. With the view at 0 to 100 and
// content at 0 to 300, a delta of 20 opens a gap on the left and returns -20, while -220 leaves
// the right edge at 80 and returns 20. Gaps within 0.001 are ignored, and a locked axis gets zero.
Vector2 ScrollRect::CalculateOffset(const Bounds& view, const Bounds& b, Vector2 delta) const {
  Vector2 offset;
  if (movementType == MovementType::Unrestricted) return offset;
  Vector2 min = b.min + delta, max = b.max + delta;
  if (horizontal) {
    const float maxOffset = view.max.x - max.x, minOffset = view.min.x - min.x;
    if (minOffset < -0.001f)
      offset.x = minOffset;
    else if (maxOffset > 0.001f)
      offset.x = maxOffset;
  }
  if (vertical) {
    const float maxOffset = view.max.y - max.y, minOffset = view.min.y - min.y;
    if (maxOffset > 0.001f)
      offset.y = maxOffset;
    else if (minOffset < -0.001f)
      offset.y = minOffset;
  }
  return offset;
}

float ScrollRect::NormalizedOnAxis(int axis) const {
  Bounds view, b;
  if (!UpdateBounds(view, b)) return 0.0f;
  const float hidden = b.Size()[axis] - view.Size()[axis];
  // Nothing is hidden, so dividing would be meaningless; the answer is simply one end or the
  // other.
  if (hidden <= 0.0f || Mathf::Approximately(b.Size()[axis], view.Size()[axis]))
    return view.min[axis] > b.min[axis] ? 1.0f : 0.0f;
  // 0 is the left or bottom end and 1 the right or top. A view from 0 to 100 over content from -50
  // to 250 hides 200, giving 50 / 200 = 0.25.
  return (view.min[axis] - b.min[axis]) / hidden;
}

void ScrollRect::SetNormalizedOnAxis(float value, int axis) {
  Bounds view, b;
  if (!UpdateBounds(view, b)) return;
  RectTransform* c = content.Get();
  const float hidden = b.Size()[axis] - view.Size()[axis];
  // Inverts NormalizedOnAxis: 0.25 with 200 hidden puts the content's minimum at -50. The value is
  // not clamped.
  const float contentMin = view.min[axis] - value * hidden;
  Vector2 pos = c->GetAnchoredPosition();
  const float target = pos[axis] + contentMin - b.min[axis];
  if (Mathf::Abs(pos[axis] - target) > 0.01f) {
    pos[axis] = target;
    c->SetAnchoredPosition(pos);
    // Otherwise leftover speed would carry the content away from the place just set.
    motion_.velocity[axis] = 0.0f;
  }
}

float ScrollRect::GetHorizontalNormalizedPosition() const { return NormalizedOnAxis(0); }
float ScrollRect::GetVerticalNormalizedPosition() const { return NormalizedOnAxis(1); }
void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalizedOnAxis(value, 0); }
void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalizedOnAxis(value, 1); }
void ScrollRect::SetNormalizedPosition(Vector2 p) {
  SetNormalizedOnAxis(p.x, 0);
  SetNormalizedOnAxis(p.y, 1);
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
  RectTransform* c = content.Get();
  if (!c) return;
  const Vector2 current = c->GetAnchoredPosition();
  // A locked axis keeps its current value, whatever the caller worked out for it.
  if (!horizontal) position.x = current.x;
  if (!vertical) position.y = current.y;
  if (!(position.x == current.x && position.y == current.y)) c->SetAnchoredPosition(position);
}

void ScrollRect::OnDisable() {
  // Keeps a drag or glide from resuming when the component is enabled again.
  motion_.dragging = false;
  motion_.velocity = Vector2::zero();
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) { motion_.velocity = Vector2::zero(); }

void ScrollRect::OnBeginDrag(PointerEventData& e) {
  if (!IsActiveAndEnabled() || !content.Get()) return;
  RectTransform* viewRect = ViewRect();
  if (!viewRect) return;
  motion_.pointerStartLocal = Vector2::zero();
  RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect, e.position, nullptr, motion_.pointerStartLocal);
  motion_.contentStartPosition = content->GetAnchoredPosition();
  motion_.dragging = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
  if (!motion_.dragging || !IsActiveAndEnabled() || !content.Get()) return;
  RectTransform* viewRect = ViewRect();
  Vector2 local;
  if (!viewRect || !RectTransformUtility::ScreenPointToLocalPointInRectangle(*viewRect, e.position, nullptr, local))
    return;
  Bounds view, b;
  if (!UpdateBounds(view, b)) return;
  // Works from the start of the drag rather than adding up steps, so edge corrections do not
  // accumulate. The pointer is measured in the viewport, which stays put while the content moves.
  Vector2 position = motion_.contentStartPosition + (local - motion_.pointerStartLocal);
  // The bounds were measured at the current position, so delta is counted from there and not from
  // the drag's start.
  const Vector2 offset = CalculateOffset(view, b, position - content->GetAnchoredPosition());
  position += offset;
  // The offset has just put the content back at its edge; elastic movement then gives part of the
  // pull back. Pulled 100 past the edge in a view of 100, it ends about 35.5 beyond.
  if (movementType == MovementType::Elastic) {
    if (offset.x != 0.0f) position.x -= RubberDelta(offset.x, view.Size().x);
    if (offset.y != 0.0f) position.y -= RubberDelta(offset.y, view.Size().y);
  }
  SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData&) { motion_.dragging = false; }

void ScrollRect::LateUpdate() {
  RectTransform* c = content.Get();
  Bounds view, b;
  if (!c || !UpdateBounds(view, b)) return;
  // Unscaled time keeps scrolling independent of the game's time scale.
  const float dt = GetGame().Time().unscaledDeltaTime;
  const Vector2 offset = CalculateOffset(view, b, Vector2::zero());
  // The drag speed below divides by dt.
  if (dt > 0.0f) {
    const Vector2 start = c->GetAnchoredPosition();
    if (!motion_.dragging && (offset.SqrMagnitude() > 0.0f || motion_.velocity.SqrMagnitude() > 0.0f)) {
      Vector2 position = start;
      for (int axis = 0; axis < 2; ++axis) {
        if (movementType == MovementType::Elastic && offset[axis] != 0.0f) {
          // SmoothDamp updates speed in place, so storing it carries the spring's motion into the
          // next frame. Speeds under one unit per second are cut to zero to let it settle.
          float speed = motion_.velocity[axis];
          position[axis] =
              Mathf::SmoothDamp(start[axis], start[axis] + offset[axis], speed, elasticity, Mathf::Infinity, dt);
          if (Mathf::Abs(speed) < 1.0f) speed = 0.0f;
          motion_.velocity[axis] = speed;
        } else if (inertia) {
          // decelerationRate is the share of speed left after one second, whatever the frame rate:
          // at 0.25, a speed of 800 is 400 after half a second and 200 after a full one.
          motion_.velocity[axis] *= std::pow(decelerationRate, dt);
          if (Mathf::Abs(motion_.velocity[axis]) < 1.0f) motion_.velocity[axis] = 0.0f;
          position[axis] += motion_.velocity[axis] * dt;
        } else {
          motion_.velocity[axis] = 0.0f;
        }
      }
      // This frame's step may have passed the edge. The bounds predate the step, hence the delta
      // from start.
      if (movementType == MovementType::Clamped) position += CalculateOffset(view, b, position - start);
      SetContentAnchoredPosition(position);
    }
    if (motion_.dragging && inertia && motion_.hasPrev) {
      const Vector2 newVelocity = (c->GetAnchoredPosition() - motion_.prevPosition) / dt;
      // Blending evens out jerky pointer input: at dt 0.02 the new sample counts for 20 percent.
      motion_.velocity = Vector2::Lerp(motion_.velocity, newVelocity, dt * 10.0f);
    }
  }
  const Vector2 now = c->GetAnchoredPosition();
  // Comparing positions also catches moves made outside this class. The first pass only records a
  // starting point and raises no event. As now was read before the listeners run, a move made by
  // one of them is noticed next frame.
  if (!motion_.hasPrev || !(now == motion_.prevPosition)) {
    if (motion_.hasPrev) onValueChanged.Invoke(GetNormalizedPosition());
    motion_.prevPosition = now;
    motion_.hasPrev = true;
  }
}

}  // namespace bh
