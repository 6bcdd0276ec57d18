/*
 * Gives a shape's half size along the object's own axes by scaling its unit half extents with the
 * world scale; rotation is not applied.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/Transform.h"

namespace bh {

Vector3 PrimitiveHalfExtents(PrimitiveShape shape) {
  switch (shape) {
    case PrimitiveShape::Cube:
      return {0.5f, 0.5f, 0.5f};
    case PrimitiveShape::Sphere:
      return {0.5f, 0.5f, 0.5f};
    case PrimitiveShape::Capsule:
      return {0.5f, 1.0f, 0.5f};
    case PrimitiveShape::Cylinder:
      return {0.5f, 1.0f, 0.5f};
    case PrimitiveShape::Plane:
      return {5.0f, 0.0f, 5.0f};
    case PrimitiveShape::Quad:
      return {0.5f, 0.5f, 0.0f};
  }
  // Reached only by a value outside the enum, which gets the cube's size.
  return {0.5f, 0.5f, 0.5f};
}

Vector3 MeshRenderer::WorldHalfExtents() const {
  return Vector3::Scale(PrimitiveHalfExtents(shape), GetTransform()->GetLossyScale());
}

}  // namespace bh
