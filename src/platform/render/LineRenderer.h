#pragma once
// A polyline through a list of points (aiming arcs, laser lines), drawn as a flat strip.
#include <vector>

#include "platform/render/Renderer.h"

namespace bh {

class LineRenderer : public Renderer {
  BH_COMPONENT(LineRenderer, Renderer)

 public:
  /// The points, in world space or in the object's space (useWorldSpace).
  std::vector<Vector3> positions;
  bool useWorldSpace = true;
  /// Joins the last point back to the first.
  bool loop = false;
  /// Strip width, metres [Limits: >= 0].
  float width = 1.0f;

  static void DescribeFields(FieldBuilder<LineRenderer>& f) {
    f("positions", &LineRenderer::positions)("useWorldSpace", &LineRenderer::useWorldSpace)("loop",
                                                                                            &LineRenderer::loop);
    f("width", &LineRenderer::width);
  }

  int GetPositionCount() const { return static_cast<int>(positions.size()); }
  /// Grows (new points at the origin) or shrinks the list [Limits: >= 0; negative is refused].
  void SetPositionCount(int count);
  /// Moves one point; an index outside 0..count-1 is refused with an error.
  void SetPosition(int index, Vector3 position);
  /// One point; an index outside the list logs an error and reads as zero.
  Vector3 GetPosition(int index) const;
  /// Copies the first min(count, points.size()) points; the count stays as it is.
  void SetPositions(const std::vector<Vector3>& points);
  /// A point in world space, whatever space the list uses.
  Vector3 WorldPosition(int index) const;
};

}  // namespace bh
