#pragma once
// A half-line from an origin along a unit direction.
#include "platform/math/Vector.h"

namespace bh {

struct Ray {
  Vector3 origin;
  Vector3 direction = Vector3::forward();
  Ray() = default;
  Ray(Vector3 o, Vector3 d) : origin(o), direction(d.Normalized()) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace bh
