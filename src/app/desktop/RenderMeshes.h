#pragma once
// The built-in shapes as triangle lists in their unit sizes (see PrimitiveShape): positions and
// outward normals, wound for the left-handed world as the renderer's mirrored view expects.
#include <cstdint>
#include <vector>

#include "platform/render/MeshRenderer.h"

namespace bh {

struct RenderVertex {
  float px, py, pz;
  float nx, ny, nz;
};

struct RenderMeshData {
  std::vector<RenderVertex> vertices;
  std::vector<uint32_t> indices;
};

/// The triangles of one built-in shape [segments: detail of the round shapes, >= 3].
RenderMeshData BuildPrimitiveMesh(PrimitiveShape shape, int segments = 24);

}  // namespace bh
