/*
 * Turns the live objects of a set of scenes into the input of a mesh build. Settings are chosen
 * first, because their layer mask decides which colliders count and their links take the first
 * user ids. Then each scene adds its NavMeshSource triangles, its static colliders and its
 * OffMeshLink components to the shared output. Scenes that added something are noted by handle,
 * which lets the navigation system drop the mesh when one of them unloads.
 */
#include "platform/navigation/NavMeshSources.h"

#include <fmt/format.h>
#include <algorithm>

#include "platform/core/Game.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshSource.h"
#include "platform/navigation/OffMeshLink.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace bh {
namespace {

// Reads each object's own flag up to the root, so it also works in a scene that has not been
// woken. One inactive or dying parent rules out everything below it.
bool ActiveChain(const GameObject* g) {
  for (; g; g = g->Parent())
    if (!g->ActiveSelf() || g->IsDestroyQueued()) return false;
  return true;
}

bool Takes(const Component& c) { return c.IsEnabled() && ActiveChain(c.GetGameObject()); }

template <class T>
std::vector<T*> AllIn(const Scene& scene) {
  std::vector<T*> out;
  for (GameObject* root : scene.GetRootGameObjects())
    for (T* c : root->GetComponentsInChildren<T>(true))
      if (Takes(*c)) out.push_back(c);
  return out;
}

// Static level geometry: a solid collider that no moving body carries and that is not part of
// a character walking the mesh itself.
bool IsStaticObstacle(const Collider& c, int layerMask) {
  if (c.isTrigger) return false;
  const GameObject* go = c.GetGameObject();
  // Unsigned, so that mask -1 shifts without sign trouble. Mask 5 (binary 101) takes layers 0 and
  // 2; the layer must be below 32.
  if (!((static_cast<unsigned>(layerMask) >> go->GetLayer()) & 1u)) return false;
  for (const GameObject* g = go; g; g = g->Parent())
    if (g->GetComponent<NavMeshAgent>()) return false;  // a character (its ragdoll bones included)
  // The nearest body carries the collider, as for physics; a kinematic one only moves when told.
  for (const GameObject* g = go; g; g = g->Parent())
    if (auto* rb = g->GetComponent<Rigidbody>()) return rb->isKinematic;
  // No body on the object or above it: plain level geometry.
  return true;
}

void AddCollider(const Collider& c, NavMeshGeometry& geometry, Log& log) {
  const ColliderShape shape = c.GetShape();
  const ShapePose pose = ShapePoseOf(*c.GetTransform(), shape);
  // Unit scale, since mesh points already carry the object's scale and would otherwise be scaled
  // twice.
  const Matrix4x4 frame = Matrix4x4::TRS(pose.position, pose.rotation, Vector3::one());
  switch (shape.kind) {
    case ColliderShape::Kind::Box:
      geometry.AddBox(frame, Vector3::zero(), shape.halfExtents * 2.0f);
      break;
    case ColliderShape::Kind::Sphere:
      geometry.AddSphere(frame, Vector3::zero(), shape.radius);
      break;
    case ColliderShape::Kind::Capsule:
      geometry.AddCapsule(frame, Vector3::zero(), shape.radius, shape.height, shape.direction);
      break;
    case ColliderShape::Kind::ConvexMesh:
      geometry.AddConvexHull(frame, shape.points);
      break;
    case ColliderShape::Kind::TriangleMesh: {
      // The points carry the object's scale; a mirroring scale turns the faces inside out.
      const Vector3 s = c.GetTransform()->GetLossyScale();
      // A copy, since the winding may be swapped. AddMesh cannot notice the mirroring itself, as
      // the frame has unit scale. Scale (-1, 1, 1) has a negative product, so 0, 1, 2 becomes 0,
      // 2, 1; (-1, -1, 1) is a rotation and changes nothing.
      std::vector<int> tris = shape.triangles;
      if (s.x * s.y * s.z < 0)
        for (size_t i = 0; i + 2 < tris.size(); i += 3) std::swap(tris[i + 1], tris[i + 2]);
      if (int refused = geometry.AddMesh(frame, shape.points, tris); refused > 0)
        log.Warning(
            fmt::format("MeshCollider on '{}': {} triangles with bad indices were left out of the navigation mesh",
                        c.GetName(), refused),
            c.GetName());
      break;
    }
  }
}

}  // namespace

void GatherNavMeshSources(const std::vector<Scene*>& scenes, const NavMeshBuildSettings* explicitSettings,
                          NavMeshSourceSet& out, Log& log) {
  const NavMeshSettings* found = nullptr;
  for (Scene* scene : scenes)
    for (NavMeshSettings* s : AllIn<NavMeshSettings>(*scene))
      if (!found) found = s;
  // Copies only the build settings part, so the result does not depend on the component staying
  // alive.
  out.settings = explicitSettings ? *explicitSettings
                 : found          ? static_cast<const NavMeshBuildSettings&>(*found)
                                  : NavMeshBuildSettings{};

  for (const OffMeshLinkEntry& l : out.settings.offMeshLinks) {
    // The id is the size of linkOwners before its entry is added, so it indexes that entry. Links
    // and owners must be appended together: after two links from settings (0 and 1), the first
    // component link gets 2.
    out.links.push_back({l.start, l.end, l.biDirectional, l.radius, static_cast<uint32_t>(out.linkOwners.size())});
    out.linkOwners.emplace_back();
  }

  for (Scene* scene : scenes) {
    // Settings links are already counted here, so they do not tie the mesh to a scene.
    const int trianglesBefore = out.geometry.TriangleCount();
    const size_t linksBefore = out.links.size();
    for (NavMeshSource* src : AllIn<NavMeshSource>(*scene)) {
      int refused = out.geometry.AddMesh(src->GetTransform()->LocalToWorldMatrix(), src->vertices, src->triangles,
                                         src->convexSolid);
      if (refused > 0)
        log.Warning(
            fmt::format("NavMeshSource on '{}': {} triangles with bad indices were left out", src->GetName(), refused),
            src->GetName());
    }
    for (Collider* c : AllIn<Collider>(*scene))
      if (IsStaticObstacle(*c, out.settings.includeLayers)) AddCollider(*c, out.geometry, log);
    for (OffMeshLink* link : AllIn<OffMeshLink>(*scene)) {
      if (!link->activated) continue;
      Transform* end = link->endTransform.Get();
      if (!end) {
        log.Warning(fmt::format("OffMeshLink on '{}' has no end; left out of the navigation mesh", link->GetName()),
                    link->GetName());
        continue;
      }
      // Without a start transform the link begins at its own object.
      Transform* start = link->startTransform ? link->startTransform.Get() : link->GetTransform();
      out.links.push_back({start->GetPosition(), end->GetPosition(), link->biDirectional, link->radius,
                           static_cast<uint32_t>(out.linkOwners.size())});
      out.linkOwners.emplace_back(link);
    }
    if (out.geometry.TriangleCount() > trianglesBefore || out.links.size() > linksBefore)
      out.sceneHandles.push_back(scene->GetHandle());
  }
}

}  // namespace bh
