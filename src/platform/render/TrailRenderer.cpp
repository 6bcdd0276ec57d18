/*
 * Keeps a time-stamped list of world positions; Record drops expired points, adds the current
 * position, then checks for self-destruction, in that order.
 */
#include "platform/render/TrailRenderer.h"

#include <algorithm>

#include "platform/core/Game.h"
#include "platform/render/EffectsSystem.h"

namespace bh {

Vector3 TrailRenderer::GetPosition(int index) const {
  if (index < 0 || index >= GetPositionCount()) return Vector3::zero();
  return trail_.points[static_cast<size_t>(index)].position;
}

void TrailRenderer::AddPosition(Vector3 position) {
  const double now = GetGame().Time().time;
  trail_.points.push_back({position, now});
  trail_.lastAdded = now;
}

void TrailRenderer::OnEnable() {
  // Starts the idle clock, so an autodestruct trail without points is not removed before its first
  // 'time' seconds pass.
  trail_.lastAdded = GetGame().Time().time;
  EffectsSystem::Of(GetGame()).Track(*this);
}

bool TrailRenderer::Record(double now) {
  auto& pts = trail_.points;
  const double life = time > 0.0f ? time : 0.0;
  // Points lie oldest first, so the expired ones form a prefix. With a life of 5 at time 12, a
  // point from 7.0 goes and one from 7.5 stays.
  pts.erase(pts.begin(), std::find_if(pts.begin(), pts.end(), [&](const Point& p) { return now - p.time < life; }));
  if (emitting && life > 0.0) {
    const Vector3 here = GetTransform()->GetPosition();
    if (pts.empty() || Vector3::Distance(pts.back().position, here) >= minVertexDistance) {
      pts.push_back({here, now});
      trail_.lastAdded = now;
    }
  }
  if (autodestruct && pts.empty() && now - trail_.lastAdded >= life) {
    GetGame().Destroy(GetGameObject());
    return false;
  }
  return true;
}

}  // namespace bh
