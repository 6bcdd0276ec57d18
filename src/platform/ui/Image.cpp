/*
 * Chooses the sprite an image shows and builds the outline of its visible part. Bars are cut
 * directly as rectangles. A partial pie runs from its pivot to where the start direction leaves
 * the unit square, through the corners the sweep passes, to where the end direction leaves it.
 * Angles are measured in that square, before any stretching to the real rectangle.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/math/Mathf.h"
#include "platform/ui/Selectable.h"

namespace bh {

void Image::SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }

const std::string& Image::EffectiveSprite() const {
  const Selectable* s = GetTintSource();
  // An image tinted by a control without being its targetGraphic keeps its own sprite.
  if (s && s->targetGraphic.Get() == this) return s->CurrentSprite(sprite);
  return sprite;
}

std::vector<Vector2> Image::FillShape() const {
  if (type != Type::Filled) return {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  return FillShape(fillMethod, fillOrigin, fillClockwise, fillAmount_);
}

namespace {

// The pivot, the starting direction for each turning sense, and the angle covered at amount 1.
struct Pie {
  Vector2 pivot;
  Vector2 startClockwise;
  Vector2 startCounterClockwise;
  float sweepDegrees;
};

Pie PieFor(Image::FillMethod method, int origin) {
  const Vector2 up(0, 1), down(0, -1), left(-1, 0), right(1, 0);
  // Wraps any origin into 0..3, negatives included: -1 becomes 3 and 5 becomes 1.
  origin = ((origin % 4) + 4) % 4;
  switch (method) {
    case Image::FillMethod::Radial90: {
      static const Vector2 pivots[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
      const Vector2 cw[4] = {up, right, down, left};
      const Vector2 ccw[4] = {right, down, left, up};
      return {pivots[origin], cw[origin], ccw[origin], 90.0f};
    }
    case Image::FillMethod::Radial180: {
      static const Vector2 pivots[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
      const Vector2 cw[4] = {left, up, right, down};
      const Vector2 ccw[4] = {right, down, left, up};
      return {pivots[origin], cw[origin], ccw[origin], 180.0f};
    }
    default: {
      // A full turn has no bounding side, so both senses start in the same direction.
      const Vector2 start[4] = {down, right, up, left};
      return {{0.5f, 0.5f}, start[origin], start[origin], 360.0f};
    }
  }
}

// Where a ray from a point inside the unit square leaves it.
Vector2 ExitPoint(Vector2 from, Vector2 dir) {
  float t = Mathf::Infinity;
  for (int i = 0; i < 2; ++i) {
    // A direction parallel to this pair of edges never meets them, and dividing by it would blow
    // up.
    if (std::fabs(dir[i]) < 1e-7f) continue;
    const float edge = dir[i] > 0 ? 1.0f : 0.0f;
    const float ti = (edge - from[i]) / dir[i];
    // The nearest edge wins: from (0.5, 0.5) along (0.6, 0.8), y gives 0.625 before x gives 0.83,
    // so the exit is (0.875, 1).
    if (ti >= 0.0f) t = Mathf::Min(t, ti);
  }
  if (t == Mathf::Infinity) return from;
  Vector2 p = from + dir * t;
  return {Mathf::Clamp01(p.x), Mathf::Clamp01(p.y)};
}

// Positive for counter-clockwise outlines; the unit square listed that way gives 1.
float SignedArea(const std::vector<Vector2>& poly) {
  float a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vector2 p = poly[i], q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a * 0.5f;
}

}  // namespace

std::vector<Vector2> Image::FillShape(FillMethod method, int origin, bool clockwise, float amount) {
  amount = Mathf::Clamp01(amount);
  if (amount <= 0.0f) return {};
  std::vector<Vector2> poly;
  switch (method) {
    case FillMethod::Horizontal:
      if (origin == 1)
        poly = {{1 - amount, 0}, {1, 0}, {1, 1}, {1 - amount, 1}};
      else
        poly = {{0, 0}, {amount, 0}, {amount, 1}, {0, 1}};
      return poly;
    case FillMethod::Vertical:
      if (origin == 1)
        poly = {{0, 1 - amount}, {1, 1 - amount}, {1, 1}, {0, 1}};
      else
        poly = {{0, 0}, {1, 0}, {1, amount}, {0, amount}};
      return poly;
    default:
      break;
  }
  // At a full Radial360 sweep the start and end directions would coincide, so the whole square is
  // returned directly.
  if (amount >= 1.0f) return {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

  const Pie pie = PieFor(method, origin);
  const Vector2 start = clockwise ? pie.startClockwise : pie.startCounterClockwise;
  const float sweep = amount * pie.sweepDegrees * Mathf::Deg2Rad;
  // Angle from 'start' to 'd' in the fill's turning sense, in [0, 2 pi).
  auto turned = [&](Vector2 d) {
    float a = std::atan2(start.x * d.y - start.y * d.x, Vector2::Dot(start, d));  // counter-clockwise
    if (clockwise) a = -a;
    // atan2 gives negative angles for directions past half a turn; adding a full turn keeps them
    // in sweep order.
    if (a < 0) a += 2.0f * Mathf::PI;
    return a;
  };
  const float s = clockwise ? -sweep : sweep;
  const Vector2 end(start.x * std::cos(s) - start.y * std::sin(s), start.x * std::sin(s) + start.y * std::cos(s));

  poly.push_back(pie.pivot);
  poly.push_back(ExitPoint(pie.pivot, start));
  std::vector<std::pair<float, Vector2>> corners;
  for (Vector2 c : {Vector2(0, 0), Vector2(1, 0), Vector2(1, 1), Vector2(0, 1)}) {
    const Vector2 d = c - pie.pivot;
    // A Radial90 pivot is itself a corner and has no direction from the pivot.
    if (d.SqrMagnitude() < 1e-12f) continue;
    const float a = turned(d);
    // The margins drop corners that coincide with the start or end point. For a clockwise Radial90
    // from origin 0 at amount 0.6, the sweep is 54 degrees: (1,1) at 45 is kept, (0,1) at 0 and
    // (1,0) at 90 are not.
    if (a > 1e-5f && a < sweep - 1e-5f) corners.emplace_back(a, c);
  }
  std::sort(corners.begin(), corners.end(), [](auto& x, auto& y) { return x.first < y.first; });
  for (auto& [a, c] : corners) poly.push_back(c);
  poly.push_back(ExitPoint(pie.pivot, end));
  // A clockwise sweep lists its points clockwise, while callers are promised counter-clockwise
  // order.
  if (SignedArea(poly) < 0) std::reverse(poly.begin(), poly.end());
  return poly;
}

}  // namespace bh
