#pragma once
// The drawn body of an animated character. Bones are the object's descendants; until skinned
// models are drawn, the front end draws the body as a shape like a MeshRenderer.
#include "platform/render/MeshRenderer.h"

namespace bh {

class SkinnedMeshRenderer : public Renderer {
  BH_COMPONENT(SkinnedMeshRenderer, Renderer)

 public:
  PrimitiveShape shape = PrimitiveShape::Capsule;

  static void DescribeFields(FieldBuilder<SkinnedMeshRenderer>& f) { f("shape", &SkinnedMeshRenderer::shape); }
};

}  // namespace bh
