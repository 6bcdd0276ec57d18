#pragma once
// An authored link between two places of the navigation mesh that cannot be walked between
// (a gap, a ledge, a low wall). Agents whose path crosses it stop at its start and report it
// (NavMeshAgent::IsOnOffMeshLink) until game code completes the crossing, or cross by themselves
// when autoTraverseOffMeshLink is on. Links are read when the mesh is built.
#include "platform/core/Component.h"
#include "platform/core/Transform.h"
#include "platform/math/Math.h"

namespace bh {

class OffMeshLink : public Component {
  BH_COMPONENT(OffMeshLink, Component)

 public:
  /// Where the link starts; empty: this object's own position.
  Handle<Transform> startTransform;
  /// Where the link ends; a link without an end is skipped with a warning.
  Handle<Transform> endTransform;
  /// Agents may also cross from end to start.
  bool biDirectional = true;
  /// How far from the mesh each end may lie and still be attached, metres; ends are moved onto
  /// the mesh, whose edges stand back from ledges by the agent radius [Limits: > 0].
  float radius = 1.0f;
  /// Inactive links are left out of the mesh.
  bool activated = true;

  static void DescribeFields(FieldBuilder<OffMeshLink>& f) {
    f("startTransform", &OffMeshLink::startTransform)("endTransform", &OffMeshLink::endTransform);
    f("biDirectional", &OffMeshLink::biDirectional)("radius", &OffMeshLink::radius)("activated",
                                                                                    &OffMeshLink::activated);
  }
};

}  // namespace bh
