/*
 * Reads and edits the line's points by index; a negative count or bad index is logged under the
 * object's name and changes nothing. SetPositionCount must make room first, since SetPosition and
 * SetPositions never grow the list.
 */
#include "platform/render/LineRenderer.h"

#include <fmt/format.h>

#include "platform/core/Game.h"

namespace bh {

void LineRenderer::SetPositionCount(int count) {
  if (count < 0) {
    GetGame().GetLog().Error(fmt::format("Line position count {} refused: it must not be negative", count), GetName());
    return;
  }
  // Shrinking drops points from the end; growing keeps those already set.
  positions.resize(static_cast<size_t>(count));
}

void LineRenderer::SetPosition(int index, Vector3 position) {
  if (index < 0 || index >= GetPositionCount()) {
    GetGame().GetLog().Error(fmt::format("SetPosition index {} out of bounds (count {})", index, GetPositionCount()),
                             GetName());
    return;
  }
  positions[static_cast<size_t>(index)] = position;
}

Vector3 LineRenderer::GetPosition(int index) const {
  if (index < 0 || index >= GetPositionCount()) {
    GetGame().GetLog().Error(fmt::format("GetPosition index {} out of bounds (count {})", index, GetPositionCount()),
                             GetName());
    return Vector3::zero();
  }
  return positions[static_cast<size_t>(index)];
}

void LineRenderer::SetPositions(const std::vector<Vector3>& points) {
  // Surplus points are ignored, and 2 points given to a line of 5 leave the last three as they
  // were.
  const size_t n = std::min(points.size(), positions.size());
  std::copy(points.begin(), points.begin() + static_cast<long>(n), positions.begin());
}

Vector3 LineRenderer::WorldPosition(int index) const {
  Vector3 p = GetPosition(index);
  // A bad index yields the zero vector, which in local space becomes the object's own position.
  return useWorldSpace ? p : GetTransform()->TransformPoint(p);
}

}  // namespace bh
