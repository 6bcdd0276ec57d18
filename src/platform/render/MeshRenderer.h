#pragma once
// A solid drawn as one of the built-in shapes, placed, turned and sized by its Transform.
#include "platform/render/Renderer.h"

namespace bh {

/// The built-in shapes, in their unit sizes before the Transform's scale: Cube 1 x 1 x 1, Sphere
/// 1 across, Capsule and Cylinder 1 across and 2 tall (along Y), Plane 10 x 10 in XZ facing +Y,
/// Quad 1 x 1 in XY facing -Z.
enum class PrimitiveShape { Cube = 0, Sphere = 1, Capsule = 2, Cylinder = 3, Plane = 4, Quad = 5 };

/// The surface the front end draws over the tint: none (the flat colour), a generated pattern
/// fixed to the object (sand, concrete, wood planks, worn metal), or Glow (unlit, for tracers and
/// lamps).
enum class SurfaceTexture { None = 0, Sand = 1, Concrete = 2, Wood = 3, Metal = 4, Glow = 5, Grass = 6 };

/// Half the unit size of a shape along each local axis.
Vector3 PrimitiveHalfExtents(PrimitiveShape shape);

class MeshRenderer : public Renderer {
  BH_COMPONENT(MeshRenderer, Renderer)

 public:
  PrimitiveShape shape = PrimitiveShape::Cube;
  SurfaceTexture texture = SurfaceTexture::None;

  static void DescribeFields(FieldBuilder<MeshRenderer>& f) {
    f("shape", &MeshRenderer::shape)("texture", &MeshRenderer::texture);
  }

  /// Half size along the object's local axes, with its world scale.
  Vector3 WorldHalfExtents() const;
};

}  // namespace bh

BH_ENUM_NAMES(bh::PrimitiveShape, {"Cube", 0}, {"Sphere", 1}, {"Capsule", 2}, {"Cylinder", 3}, {"Plane", 4},
              {"Quad", 5});
BH_ENUM_NAMES(bh::SurfaceTexture, {"none", 0}, {"Sand", 1}, {"Concrete", 2}, {"Wood", 3}, {"Metal", 4}, {"Glow", 5},
              {"Grass", 6});
