#pragma once
// Draws the 3D world of the loaded scenes through the main camera: every shown MeshRenderer (and
// SkinnedMeshRenderer) as its built-in shape with its surface texture, lit by the scenes' lights
// (the sun casting shadows from a shadow map) over a sky gradient of the camera's background
// colour, fading into that sky's haze with distance; particles as camera-facing puffs, stars and
// streaks; line and trail renderers as camera-facing ribbons. Needs a current GL 3.3 core context.
#include <cstdint>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/MeshRenderer.h"

namespace bh {

class Game;
class ParticleSystem;

class SceneRenderer {
 public:
  SceneRenderer() = default;
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;
  ~SceneRenderer();

  /// Compiles the shaders, uploads the shapes, generates the surface texture and makes the
  /// shadow map; false (with the GL log in the game's log) when something does not build.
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
    Vector3 scale;
    Color color;
    int shape = 0;
    int texture = 0;
    bool castsShadow = true;
  };
  /// One corner of an effect triangle; (u, v) runs -1..1 across the quad, 'profile' picks its
  /// soft shape (see the effect shader).
  struct EffectVertex {
    float x, y, z;
    float r, g, b, a;
    float u, v, profile;
  };
  struct Sun {
    Vector3 direction, color;
  };
  struct Fog {
    Vector3 color;
    float density;
  };

  /// Two triangles: a-b at one end (colour ca), d-c at the other (cb); the profile's (u, v) runs
  /// from -1 on a-d to 1 on b-c, and from -1 on a-b to 1 on d-c.
  static void AddQuad(std::vector<EffectVertex>& out, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color ca, Color cb,
                      float profile);
  bool MakeShadowMap();
  bool MakeNoiseTexture();
  void DrawSky(Color background);
  Matrix4x4 ShadowViewProj(Vector3 sunDir, Vector3 eye, Vector3 forward) const;
  void DrawShadowMap(const Matrix4x4& shadowViewProj);
  void DrawSolids(const std::vector<Solid>& solids, bool transparent);
  void AddParticles(const ParticleSystem& ps, Vector3 camRight, Vector3 camUp);
  void DrawEffects(const std::vector<EffectVertex>& vertices);

  bool initialized_ = false;
  /// One lit program per SurfaceTexture, with its uniform locations.
  struct LitProgram {
    uint32_t id = 0;
    int viewProj, model, normalMatrix, scale, color, box, shadowViewProj, sunDir, sunColor, skyAmbient, groundAmbient,
        eye, fogColor, fogDensity, pointCount, pointPos, pointColor, pointRange, noise, shadowMap;
  };
  static constexpr int kSurfaceCount = 7;

  uint32_t effectProgram_ = 0, skyProgram_ = 0, shadowProgram_ = 0;
  LitProgram lit_[kSurfaceCount];
  Mesh meshes_[6];
  uint32_t dynamicVao_ = 0, dynamicVbo_ = 0, skyVao_ = 0;
  uint32_t shadowFbo_ = 0, shadowTexture_ = 0, noiseTexture_ = 0;
  int drawnObjects_ = 0;

  struct {
    int viewProj, eye, fogColor, fogDensity;
  } effect_{};
  int shadowViewProj_ = -1, shadowModel_ = -1;
  int skyTop_ = -1, skyHorizon_ = -1, skyInverseViewProj_ = -1, skyEye_ = -1;

  std::vector<Solid> opaque_, transparent_;
  std::vector<EffectVertex> blended_, additive_;
};

}  // namespace bh
