#pragma once
// Draws the 3D world of the loaded scenes through the main camera: every shown MeshRenderer (and
// SkinnedMeshRenderer) as its built-in shape, lit by the scenes' lights over a sky gradient of
// the camera's background colour; particles as camera-facing quads; line and trail renderers as
// camera-facing ribbons; a soft shadow blob under upright characters. Needs a current GL 3.3
// core context.
#include <cstdint>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/MeshRenderer.h"

namespace bh {

class Game;

class SceneRenderer {
 public:
  SceneRenderer() = default;
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;
  ~SceneRenderer();

  /// Compiles the shaders and uploads the shapes; false (with the GL log in the game's log)
  /// when a shader does not build.
  bool Init();
  /// Draws one frame into the current framebuffer of 'width' x 'height' pixels.
  void Render(Game& game, int width, int height);
  /// Frees the GL objects; safe to call twice.
  void Shutdown();

  /// Solids drawn in the last frame.
  int DrawnObjects() const { return drawnObjects_; }

 private:
  struct Mesh {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
  };
  struct Solid {
    Matrix4x4 model;
    Color color;
    int shape = 0;
  };
  struct ColoredVertex {
    float x, y, z;
    float r, g, b, a;
  };

  void DrawSky(Color background);
  void DrawSolids(const std::vector<Solid>& solids, bool transparent);
  void DrawColored(const std::vector<ColoredVertex>& vertices);

  bool initialized_ = false;
  uint32_t litProgram_ = 0, colorProgram_ = 0, skyProgram_ = 0;
  Mesh meshes_[6];
  uint32_t dynamicVao_ = 0, dynamicVbo_ = 0, skyVao_ = 0;
  int drawnObjects_ = 0;

  // Lit-shader uniform locations.
  struct {
    int viewProj, model, normalMatrix, color, sunDir, sunColor, skyAmbient, groundAmbient, eye, pointCount, pointPos,
        pointColor, pointRange;
  } lit_{};
  int colorViewProj_ = -1;
  int skyTop_ = -1, skyHorizon_ = -1, skyInverseViewProj_ = -1, skyEye_ = -1;

  std::vector<Solid> opaque_, transparent_;
  std::vector<ColoredVertex> effects_;
};

}  // namespace bh
