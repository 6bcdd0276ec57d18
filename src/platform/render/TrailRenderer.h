#pragma once
// A fading ribbon behind a moving object: each frame, after everything moved, the object's
// position is added when it has moved far enough, and points older than 'time' seconds of game
// time drop off the tail.
#include <vector>

#include "platform/render/Renderer.h"

namespace bh {

class EffectsSystem;

class TrailRenderer : public Renderer {
  BH_COMPONENT(TrailRenderer, Renderer)

 public:
  /// Seconds a point lives, game time [Limits: > 0].
  float time = 5.0f;
  /// Ribbon width at the head, metres; it narrows to 0 at the tail.
  float width = 1.0f;
  /// Shortest distance between recorded points, metres.
  float minVertexDistance = 0.1f;
  /// Adds new points; when false the trail only fades.
  bool emitting = true;
  /// Removes the object once the trail has been idle (no new point) for 'time' seconds and is empty.
  bool autodestruct = false;

  static void DescribeFields(FieldBuilder<TrailRenderer>& f) {
    f("time", &TrailRenderer::time)("width", &TrailRenderer::width)("minVertexDistance",
                                                                    &TrailRenderer::minVertexDistance);
    f("emitting", &TrailRenderer::emitting)("autodestruct", &TrailRenderer::autodestruct);
  }

  struct Point {
    Vector3 position;
    /// Game time the point was recorded.
    double time = 0.0;
  };
  /// The points in world space, oldest first.
  const std::vector<Point>& Points() const { return trail_.points; }
  int GetPositionCount() const { return static_cast<int>(trail_.points.size()); }
  Vector3 GetPosition(int index) const;
  /// Drops every point.
  void Clear() { trail_.points.clear(); }
  /// Adds a point now, wherever the object is.
  void AddPosition(Vector3 position);

  void OnEnable() override;

 private:
  friend class EffectsSystem;
  /// Fades and extends the trail; false when the trail removed its object.
  bool Record(double now);

  /// Recorded state; a copy (spawning) starts with no points.
  struct Trail {
    Trail() = default;
    Trail(const Trail&) {}
    Trail& operator=(const Trail&) { return *this; }
    std::vector<Point> points;
    double lastAdded = 0.0;
    bool registered = false;
  };
  Trail trail_;
};

}  // namespace bh
