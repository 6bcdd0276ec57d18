#pragma once
// An axis-aligned rectangle: a minimum corner and a size. Used for UI rectangles in a
// RectTransform's local space and for screen rectangles in pixels (y up from the bottom).
#include "platform/math/Vector.h"

namespace bh {

namespace detail {
constexpr float RectMin(float a, float b) { return a < b ? a : b; }
constexpr float RectMax(float a, float b) { return a > b ? a : b; }
constexpr float RectAbs(float a) { return a < 0 ? -a : a; }
}  // namespace detail

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
  constexpr Rect(Vector2 position, Vector2 size) : x(position.x), y(position.y), width(size.x), height(size.y) {}
  static constexpr Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax) {
    return {xmin, ymin, xmax - xmin, ymax - ymin};
  }

  constexpr float xMin() const { return detail::RectMin(x, x + width); }
  constexpr float yMin() const { return detail::RectMin(y, y + height); }
  constexpr float xMax() const { return detail::RectMax(x, x + width); }
  constexpr float yMax() const { return detail::RectMax(y, y + height); }
  constexpr Vector2 position() const { return {x, y}; }
  constexpr Vector2 size() const { return {width, height}; }
  constexpr Vector2 min() const { return {xMin(), yMin()}; }
  constexpr Vector2 max() const { return {xMax(), yMax()}; }
  constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }

  /// Inside, counting the minimum edges and not the maximum ones, so rectangles that share an
  /// edge never both contain a point on it.
  constexpr bool Contains(Vector2 p) const { return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax(); }
  constexpr bool Overlaps(const Rect& o) const {
    return o.xMax() > xMin() && o.xMin() < xMax() && o.yMax() > yMin() && o.yMin() < yMax();
  }
  /// The common part of two rectangles (zero-sized at the nearest point when they do not meet).
  static constexpr Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = detail::RectMax(a.xMin(), b.xMin()), y0 = detail::RectMax(a.yMin(), b.yMin());
    const float x1 = detail::RectMax(x0, detail::RectMin(a.xMax(), b.xMax())),
                y1 = detail::RectMax(y0, detail::RectMin(a.yMax(), b.yMax()));
    return MinMaxRect(x0, y0, x1, y1);
  }
  constexpr bool operator==(const Rect& o) const {
    return detail::RectAbs(x - o.x) < 1e-4f && detail::RectAbs(y - o.y) < 1e-4f &&
           detail::RectAbs(width - o.width) < 1e-4f && detail::RectAbs(height - o.height) < 1e-4f;
  }
};

}  // namespace bh
