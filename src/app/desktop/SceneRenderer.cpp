/*
 * Draws the loaded scenes in a fixed order of passes: sun shadow map, sky, opaque solids,
 * transparent solids, then blended and additive effects. Init builds the programs, meshes and
 * textures; until it has succeeded, Render only clears the target. Each Render walks the scenes
 * afresh, sorts what it finds into member lists of solids and effect vertices, and the passes read
 * those lists, so they must be filled before the pass that uses them. The passes share the GL
 * state, so each one sets what the one before may have changed. Shutdown frees the GL objects.
 */
#include <epoxy/gl.h>

#include "app/desktop/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/desktop/RenderMeshes.h"
#include "app/desktop/SceneShaders.h"
#include "app/desktop/SurfaceNoise.h"
#include "platform/camera/Camera.h"
#include "platform/core/Game.h"
#include "platform/core/Transform.h"
#include "platform/log/Log.h"
#include "platform/render/Light.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SkinnedMeshRenderer.h"
#include "platform/render/TrailRenderer.h"

namespace bh {

namespace {

// The sun's shadows cover a square this many metres across, centred ahead of the camera, in a
// depth map of this many texels a side (about 3 cm a texel).
constexpr float kShadowSpan = 56.0f;
constexpr int kShadowSize = 2048;
// Haze: at distance d the horizon colour's share is 1 - exp(-(d * kFogDensity)^2), a few per cent
// over the fight and about 40 % at the far wall (85 m).
constexpr float kFogDensity = 0.0085f;
constexpr int kNoiseSize = 256;

// Profiles of the effect shader.
constexpr float kFlat = 0.0f, kPuff = 1.0f, kRay = 2.0f, kRibbon = 3.0f;

// The inverse-transpose of a model matrix's upper 3x3, column-major, for turning normals.
void NormalMatrix(const Matrix4x4& model, float out[9]) {
  // Turning normals by the model matrix itself would tilt them under uneven scale. Stretching x by
  // 2 turns a surface direction (1, -1, 0) into (2, -1, 0); the inverse-transpose turns its normal
  // (1, 1, 0) into (0.5, 1, 0), still at a right angle, though no longer of the same length.
  const Matrix4x4 n = model.Inverse().Transposed();
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = n.m[c][r];
}

Vector3 ToVec(Color c) { return {c.r, c.g, c.b}; }

// The haze at the horizon, in proportion to the background: a dark menu backdrop stays dark.
Vector3 HorizonColor(Color background) {
  // A background channel of 0.5 gives 0.635 in red and green; black gives just the small added
  // grey, and bright backgrounds are capped at 1.
  return Vector3::Min(ToVec(background) * 1.15f + Vector3(0.06f, 0.06f, 0.05f), Vector3(1.0f, 1.0f, 1.0f));
}

// A repeatable number in [0, 1) for a particle, so its star keeps its turn while it lives.
float Hash01(const void* owner, size_t index) {
  // The lowest four address bits are dropped because alignment leaves them much the same for every
  // owner. The products are meant to wrap around in 32 bits.
  uint32_t h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner) >> 4) * 2654435761u +
               static_cast<uint32_t>(index) * 40503u;
  h = (h ^ (h >> 15)) * 2246822519u;
  // Only 16 bits are used, so the largest result is 65535 / 65536 and 1 is not reached.
  return static_cast<float>((h ^ (h >> 13)) & 0xffffu) / 65536.0f;
}

// What one walk over the loaded scenes finds to draw.
struct Visible {
  // Borrowed pointers into the game's objects, held for a single Render call.
  std::vector<const Renderer*> solids;  // MeshRenderer and SkinnedMeshRenderer
  std::vector<const Light*> lights;
  std::vector<const ParticleSystem*> particles;
  std::vector<const LineRenderer*> lines;
  std::vector<const TrailRenderer*> trails;
};

void Collect(const GameObject& object, Visible& out) {
  // Returning here also skips the children, so an inactive object hides its whole subtree.
  if (!object.ActiveInHierarchy()) return;
  for (const auto& owned : object.Components()) {
    const Component* c = owned.get();
    if (!c->IsActiveAndEnabled()) continue;
    if (auto* r = dynamic_cast<const Renderer*>(c)) {
      // Both mesh kinds share one list and are told apart again in Render. A Renderer of some
      // other kind matches none of these branches and is not drawn.
      if (dynamic_cast<const MeshRenderer*>(r) || dynamic_cast<const SkinnedMeshRenderer*>(r))
        out.solids.push_back(r);
      else if (auto* l = dynamic_cast<const LineRenderer*>(r))
        out.lines.push_back(l);
      else if (auto* t = dynamic_cast<const TrailRenderer*>(r))
        out.trails.push_back(t);
    } else if (auto* light = dynamic_cast<const Light*>(c)) {
      out.lights.push_back(light);
    } else if (auto* ps = dynamic_cast<const ParticleSystem*>(c)) {
      out.particles.push_back(ps);
    }
  }
  for (const Transform* child : object.GetTransform()->Children()) Collect(*child->GetGameObject(), out);
}

}  // namespace

// Deletes GL objects if any were made, so the context has to outlive the renderer and be current
// here.
SceneRenderer::~SceneRenderer() { Shutdown(); }

// Needs a current GL context. Returns false with everything it made released, so a failed renderer
// holds no GL objects.
bool SceneRenderer::Init() {
  bool built = true;
  for (int t = 0; t < kSurfaceCount; ++t) {
    LitProgram& lit = lit_[t];
    lit.id = BuildProgram(kLitShader, "#define SURFACE " + std::to_string(t) + "\n");
    // Once false this stays false, but the loop goes on and the other variants are still built.
    built = built && lit.id;
    auto u = [&lit](const char* name) { return glGetUniformLocation(lit.id, name); };
    // Filled by position, so the order must match LitProgram's fields; the id is repeated first
    // because the whole struct is overwritten. A uniform the shader does not use has location -1,
    // which the glUniform calls ignore.
    lit = {lit.id,         u("uViewProj"),   u("uModel"),      u("uNormalMatrix"),
           u("uScale"),    u("uColor"),      u("uBox"),        u("uShadowViewProj"),
           u("uSunDir"),   u("uSunColor"),   u("uSkyAmbient"), u("uGroundAmbient"),
           u("uEye"),      u("uFogColor"),   u("uFogDensity"), u("uPointCount"),
           u("uPointPos"), u("uPointColor"), u("uPointRange"), u("uNoise"),
           u("uShadowMap")};
    glUseProgram(lit.id);
    // Sampler units are stored in the program, so setting them once is enough. Render must bind
    // the noise to unit 0 and the shadow map to unit 1 to match.
    glUniform1i(lit.noise, 0);
    glUniform1i(lit.shadowMap, 1);
  }
  effectProgram_ = BuildProgram(kEffectShader);
  skyProgram_ = BuildProgram(kSkyShader);
  shadowProgram_ = BuildProgram(kShadowShader);
  // The textures are attempted only when all programs were built. Shutdown copes with a partly
  // built set, since names still at 0 are skipped.
  if (!built || !effectProgram_ || !skyProgram_ || !shadowProgram_ || !MakeShadowMap() || !MakeNoiseTexture()) {
    Shutdown();
    return false;
  }
  auto e = [this](const char* name) { return glGetUniformLocation(effectProgram_, name); };
  effect_ = {e("uViewProj"), e("uEye"), e("uFogColor"), e("uFogDensity")};
  shadowViewProj_ = glGetUniformLocation(shadowProgram_, "uShadowViewProj");
  shadowModel_ = glGetUniformLocation(shadowProgram_, "uModel");
  skyTop_ = glGetUniformLocation(skyProgram_, "uTop");
  skyHorizon_ = glGetUniformLocation(skyProgram_, "uHorizon");
  skyInverseViewProj_ = glGetUniformLocation(skyProgram_, "uInverseViewProj");
  skyEye_ = glGetUniformLocation(skyProgram_, "uEye");

  // The array position is the PrimitiveShape value, the same number Solid::shape carries, so a
  // solid finds its mesh without a search.
  for (int s = 0; s < 6; ++s) {
    const RenderMeshData data = BuildPrimitiveMesh(static_cast<PrimitiveShape>(s));
    Mesh& mesh = meshes_[s];
    glGenVertexArrays(1, &mesh.vao);
    glBindVertexArray(mesh.vao);
    glGenBuffers(1, &mesh.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(RenderVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    // The index buffer binding belongs to the vertex array, so it has to be made while mesh.vao is
    // bound; drawing later needs only the vertex array.
    glGenBuffers(1, &mesh.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RenderVertex), reinterpret_cast<void*>(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(RenderVertex),
                          reinterpret_cast<void*>(offsetof(RenderVertex, nx)));
    mesh.indexCount = static_cast<int>(data.indices.size());
  }

  // The attribute layout can be recorded before the buffer has any storage, because it refers to
  // the buffer's name; DrawEffects supplies the data later. A vertex is ten floats: position,
  // colour, then the corner coordinates and the profile read together as one three-part attribute.
  glGenVertexArrays(1, &dynamicVao_);
  glBindVertexArray(dynamicVao_);
  glGenBuffers(1, &dynamicVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                        reinterpret_cast<void*>(offsetof(EffectVertex, r)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(EffectVertex),
                        reinterpret_cast<void*>(offsetof(EffectVertex, u)));
  // Has no attributes, but a core context does not draw without a vertex array bound.
  glGenVertexArrays(1, &skyVao_);
  glBindVertexArray(0);
  glUseProgram(0);
  // Set last, so Render does not use a half-built renderer.
  initialized_ = true;
  return true;
}

bool SceneRenderer::MakeShadowMap() {
  glGenTextures(1, &shadowTexture_);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With comparison on, a lookup returns how far the given depth passes against the stored one
  // instead of the depth itself; equal depths pass, which counts as lit.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  const GLenum none = GL_NONE;
  // There is no colour attachment, and in OpenGL 3.3 a framebuffer whose draw or read buffer names
  // a missing one is incomplete.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // The default framebuffer is bound again on success and failure alike, before the result is
  // reported.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!complete) LogError("renderer: the shadow map's framebuffer is not complete");
  return complete;
}

bool SceneRenderer::MakeNoiseTexture() {
  // The upload below reads four bytes a texel, 256 * 256 * 4 = 262144 in all, so the generator
  // must return at least that many.
  const std::vector<uint8_t> pixels = GenerateSurfaceNoise(kNoiseSize);
  glGenTextures(1, &noiseTexture_);
  glBindTexture(GL_TEXTURE_2D, noiseTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kNoiseSize, kNoiseSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // Has to follow the upload, as the smaller levels are made from the first; the minifying filter
  // set next reads them.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
  return true;
}

// Can run after a failed Init and again from the destructor: each name is tested before it is
// deleted and zeroed after, so a second call finds nothing to delete.
void SceneRenderer::Shutdown() {
  for (Mesh& m : meshes_) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    m = Mesh{};
  }
  if (dynamicVao_) glDeleteVertexArrays(1, &dynamicVao_);
  if (dynamicVbo_) glDeleteBuffers(1, &dynamicVbo_);
  if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  for (uint32_t* t : {&shadowTexture_, &noiseTexture_}) {
    if (*t) glDeleteTextures(1, t);
    *t = 0;
  }
  dynamicVao_ = dynamicVbo_ = skyVao_ = shadowFbo_ = 0;
  for (uint32_t* p : {&effectProgram_, &skyProgram_, &shadowProgram_}) {
    if (*p) glDeleteProgram(*p);
    *p = 0;
  }
  for (LitProgram& lit : lit_) {
    if (lit.id) glDeleteProgram(lit.id);
    lit.id = 0;
  }
  initialized_ = false;
}

void SceneRenderer::Render(Game& game, int width, int height) {
  drawnObjects_ = 0;
  glViewport(0, 0, width, height);
  // glClear obeys the scissor box and the depth mask, so both are reset before it; otherwise a
  // leftover setting could clear just part of the window or leave old depths standing.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  Camera* camera = Camera::Main(game);
  const Color background = camera ? camera->backgroundColor : Color(0.1f, 0.1f, 0.12f, 1.0f);
  glClearColor(background.r, background.g, background.b, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Comes after the clear, so without a camera the window shows a plain colour and not the
  // previous frame.
  if (!initialized_ || !camera) return;

  const Transform* eyeTransform = camera->GetTransform();
  const Vector3 eye = eyeTransform->GetPosition();
  const Vector3 camRight = eyeTransform->Right(), camUp = eyeTransform->Up();
  // The view is applied first and the projection second, as matrices here act on column vectors.
  const Matrix4x4 viewProj = camera->ProjectionMatrix() * camera->ViewMatrix();

  Visible visible;
  for (Scene* scene : game.LoadedScenes())
    for (const GameObject* root : scene->GetRootGameObjects()) Collect(*root, visible);

  // ---- lights: the brightest directional light is the sun; up to four point lights ----
  Sun sun{Vector3(0.35f, -0.8f, 0.45f).Normalized(), Vector3(1.0f, 0.96f, 0.88f)};
  // Starts below 0, so a directional light of intensity 0 still replaces the default sun; of
  // equally bright ones the first found stays. The value is used again for the ground light below.
  float best = -1.0f;
  float pointPos[12] = {}, pointColor[12] = {}, pointRange[4] = {};
  int points = 0;
  for (const Light* light : visible.lights) {
    const Vector3 c = ToVec(light->color) * light->intensity;
    if (light->type == LightType::Directional) {
      if (light->intensity > best) {
        best = light->intensity;
        sun = {light->GetTransform()->Forward().Normalized(), c};
      }
    } else if (points < 4) {
      // Whatever is not directional is treated as a point light, and the first four met on the
      // walk are taken, not the nearest or the brightest.
      const Vector3 p = light->GetTransform()->GetPosition();
      pointPos[points * 3] = p.x, pointPos[points * 3 + 1] = p.y, pointPos[points * 3 + 2] = p.z;
      pointColor[points * 3] = c.x, pointColor[points * 3 + 1] = c.y, pointColor[points * 3 + 2] = c.z;
      // A light with range 0 is passed on as 0.01, so the shader does not get a zero range.
      pointRange[points] = std::max(light->range, 0.01f);
      ++points;
    }
  }
  // Light from the sky above, and below from the ground the sun warms.
  const Vector3 skyAmbient = Vector3::Lerp(ToVec(background), Vector3(0.55f, 0.6f, 0.7f), 0.5f) * 0.7f;
  // Without a directional light 'best' is still -1 and the factor becomes 0.3; an intensity of 2
  // is held to 1.2.
  const Vector3 groundAmbient = Vector3(0.3f, 0.25f, 0.19f) * std::clamp(best, 0.3f, 1.2f);
  const Fog fog{HorizonColor(background), kFogDensity};

  // ---- solids ----
  opaque_.clear();
  // Clearing keeps the vectors' storage, so later frames seldom need to allocate.
  transparent_.clear();
  for (const Renderer* r : visible.solids) {
    // Collect admits only the two mesh kinds to this list, which is what makes the static_cast
    // below valid. A skinned mesh has no surface texture here and keeps None.
    PrimitiveShape shape;
    SurfaceTexture texture = SurfaceTexture::None;
    if (auto* mr = dynamic_cast<const MeshRenderer*>(r))
      shape = mr->shape, texture = mr->texture;
    else
      shape = static_cast<const SkinnedMeshRenderer*>(r)->shape;
    const Transform* t = r->GetTransform();
    // The small margin below 1 keeps a colour that is opaque but for rounding in the opaque pass,
    // where it writes depth and can cast a shadow.
    const bool transparent = r->color.a < 0.99f;
    Solid s{t->LocalToWorldMatrix(),
            t->GetLossyScale(),
            r->color,
            static_cast<int>(shape),
            static_cast<int>(texture),
            r->castShadows && !transparent && texture != SurfaceTexture::Glow};
    (transparent ? transparent_ : opaque_).push_back(s);
  }
  // Grouped by texture and then shape, the order in which DrawSolids switches programs and vertex
  // arrays, so switches are few. The stable sort keeps scene order within a group.
  std::stable_sort(opaque_.begin(), opaque_.end(), [](const Solid& a, const Solid& b) {
    return a.texture != b.texture ? a.texture < b.texture : a.shape < b.shape;
  });
  // Measured to the object's origin, the matrix's translation column. The squared distance gives
  // the same order as the distance without a square root.
  auto distance = [&eye](const Solid& s) {
    const Vector3 p(s.model.m[3][0], s.model.m[3][1], s.model.m[3][2]);
    return (p - eye).SqrMagnitude();
  };
  // Farthest first, because blending mixes each surface with what is already behind it.
  std::sort(transparent_.begin(), transparent_.end(),
            [&](const Solid& a, const Solid& b) { return distance(a) > distance(b); });

  const Matrix4x4 shadowViewProj = ShadowViewProj(sun.direction, eye, eyeTransform->Forward());
  // Has to wait until opaque_ is filled and come before the lit passes that sample the map. It
  // leaves the viewport at the map's size, so the camera's own is set next.
  DrawShadowMap(shadowViewProj);

  const Vector4 rect = camera->PixelRect();
  glViewport(static_cast<GLint>(rect.x), static_cast<GLint>(rect.y), static_cast<GLsizei>(rect.z),
             static_cast<GLsizei>(rect.w));
  glUseProgram(skyProgram_);
  // The inverse lets the sky shader turn a point on the screen back into a world direction. The
  // program is bound here because DrawSky sets only its colours.
  glUniformMatrix4fv(skyInverseViewProj_, 1, GL_FALSE, viewProj.Inverse().Data());
  glUniform3f(skyEye_, eye.x, eye.y, eye.z);
  DrawSky(background);

  // Uniform values belong to a program, so each surface variant needs its own copy of the frame's
  // camera, light and fog values.
  for (const LitProgram& lit : lit_) {
    glUseProgram(lit.id);
    glUniformMatrix4fv(lit.viewProj, 1, GL_FALSE, viewProj.Data());
    glUniformMatrix4fv(lit.shadowViewProj, 1, GL_FALSE, shadowViewProj.Data());
    glUniform3f(lit.sunDir, sun.direction.x, sun.direction.y, sun.direction.z);
    glUniform3f(lit.sunColor, sun.color.x, sun.color.y, sun.color.z);
    glUniform3f(lit.skyAmbient, skyAmbient.x, skyAmbient.y, skyAmbient.z);
    glUniform3f(lit.groundAmbient, groundAmbient.x, groundAmbient.y, groundAmbient.z);
    glUniform3f(lit.eye, eye.x, eye.y, eye.z);
    glUniform3f(lit.fogColor, fog.color.x, fog.color.y, fog.color.z);
    glUniform1f(lit.fogDensity, fog.density);
    glUniform1i(lit.pointCount, points);
    // All four slots are sent even when fewer are in use; the unused ones are zero, and
    // uPointCount tells how many count.
    glUniform3fv(lit.pointPos, 4, pointPos);
    glUniform3fv(lit.pointColor, 4, pointColor);
    glUniform1fv(lit.pointRange, 4, pointRange);
  }
  // Unit 0 is selected last, so it is the active one when the solids are drawn.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, noiseTexture_);

  // The sky pass switched depth testing off, so it must come back on before the solids.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  // The triangles are wound clockwise in world space, and the view's mirroring makes their fronts
  // counter-clockwise on screen.
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  DrawSolids(opaque_, false);

  // ---- effects: particles, lines and trails as camera-facing shapes ----
  blended_.clear();
  additive_.clear();
  for (const ParticleSystem* ps : visible.particles) AddParticles(*ps, camRight, camUp);
  auto ribbon = [&](Vector3 p0, Vector3 p1, float w0, float w1, Color c0, Color c1, float profile) {
    const Vector3 dir = p1 - p0;
    // A segment shorter than 0.00001 has no usable direction and is left out.
    if (dir.SqrMagnitude() < 1e-10f) return;
    // At right angles to both the segment and the line to the eye, so the strip turns its flat
    // side to the camera. For a segment pointing straight at the eye the cross product vanishes,
    // and the camera's right stands in.
    Vector3 side = Vector3::Cross(dir, eye - (p0 + p1) * 0.5f).Normalized();
    if (side.SqrMagnitude() < 0.5f) side = camRight;
    AddQuad(blended_, p0 - side * (0.5f * w0), p0 + side * (0.5f * w0), p1 + side * (0.5f * w1),
            p1 - side * (0.5f * w1), c0, c1, profile);
  };
  for (const LineRenderer* line : visible.lines) {
    const int n = line->GetPositionCount();
    for (int i = 0; i + 1 < n; ++i)
      ribbon(line->WorldPosition(i), line->WorldPosition(i + 1), line->width, line->width, line->color, line->color,
             kFlat);
    // With two points the closing segment would retrace the first one, and a see-through line
    // would look twice as dense.
    if (line->loop && n > 2)
      ribbon(line->WorldPosition(n - 1), line->WorldPosition(0), line->width, line->width, line->color, line->color,
             kFlat);
  }
  const double now = game.Time().time;
  for (const TrailRenderer* trail : visible.trails) {
    const auto& pts = trail->Points();
    auto fade = [&](const TrailRenderer::Point& p) {
      // 1 for a new point, falling to 0 at the trail's full time: at 0.2 s of 0.5 s it is 0.6, and
      // both the width and the alpha are scaled by that. The lower bound on the time avoids
      // dividing by zero.
      return std::clamp(1.0f - static_cast<float>(now - p.time) / std::max(trail->time, 1e-3f), 0.0f, 1.0f);
    };
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      const float f0 = fade(pts[i]), f1 = fade(pts[i + 1]);
      Color c0 = trail->color, c1 = trail->color;
      c0.a *= f0;
      c1.a *= f1;
      ribbon(pts[i].position, pts[i + 1].position, trail->width * f0, trail->width * f1, c0, c1, kRibbon);
    }
  }

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // From here on depth is tested but not written: opaque solids still hide what is behind them,
  // while see-through surfaces do not cut holes in one another.
  glDepthMask(GL_FALSE);
  if (!transparent_.empty()) DrawSolids(transparent_, true);
  if (!blended_.empty() || !additive_.empty()) {
    glUseProgram(effectProgram_);
    glUniformMatrix4fv(effect_.viewProj, 1, GL_FALSE, viewProj.Data());
    glUniform3f(effect_.eye, eye.x, eye.y, eye.z);
    glUniform3f(effect_.fogColor, fog.color.x, fog.color.y, fog.color.z);
    glUniform1f(effect_.fogDensity, fog.density);
    // The quads turn to follow the camera and their corner order may face either way, so neither
    // side may be culled.
    glDisable(GL_CULL_FACE);
    if (!blended_.empty()) DrawEffects(blended_);
    // Additive light comes last so that blended effects do not cover it. Its sum does not depend
    // on the order of the quads, so they need no sorting.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    if (!additive_.empty()) DrawEffects(additive_);
  }
  // Puts the shared state back, with the whole window as viewport, for whatever draws next.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindVertexArray(0);
  glUseProgram(0);
  glViewport(0, 0, width, height);
}

Matrix4x4 SceneRenderer::ShadowViewProj(Vector3 sunDir, Vector3 eye, Vector3 forward) const {
  // Centred on the ground a little ahead of the camera, where the fight is.
  Vector3 flat(forward.x, 0.0f, forward.z);
  // A camera looking straight up or down has no direction along the ground, so the world's forward
  // is used instead.
  flat = flat.SqrMagnitude() > 1e-6f ? flat.Normalized() : Vector3::forward();
  // With a span of 56 m the centre lies 19.6 m ahead of the eye, at height 0.
  const Vector3 centre = Vector3(eye.x, 0.0f, eye.z) + flat * (kShadowSpan * 0.35f);
  // LookRotation needs an up that is not parallel to its direction, which the usual up would be
  // under an overhead sun.
  const Vector3 up = std::fabs(sunDir.y) > 0.99f ? Vector3::forward() : Vector3::up();
  // The view only rotates and stays at the world's origin. If it moved with the camera, the texel
  // grid would move too and the snapping below would have no effect.
  const Matrix4x4 view = Matrix4x4::View(Vector3::zero(), Quaternion::LookRotation(sunDir, up));
  // Snapped to whole texels so the shadows' edges do not crawl as the camera moves.
  const Vector3 c = view.MultiplyPoint3x4(centre);
  // 56 / 2048 is about 0.0273 m, so a centre at x = 10 snaps to texel 366, about 10.008.
  const float texel = kShadowSpan / static_cast<float>(kShadowSize);
  const float cx = std::round(c.x / texel) * texel, cy = std::round(c.y / texel) * texel;
  // The view looks down its negative Z, so -c.z is the centre's distance along the light. Casters
  // up to 80 m before or behind it are covered.
  const float half = kShadowSpan * 0.5f, depth = -c.z, reach = 80.0f;
  return Matrix4x4::Orthographic(cx - half, cx + half, cy - half, cy + half, depth - reach, depth + reach) * view;
}

void SceneRenderer::DrawShadowMap(const Matrix4x4& shadowViewProj) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  // Both faces go into the map, so a plane or quad casts a shadow whichever way it faces the sun.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depths slightly away from the light, more on steep surfaces; without it lit
  // surfaces would speckle themselves with shadow through rounding.
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(shadowProgram_);
  glUniformMatrix4fv(shadowViewProj_, 1, GL_FALSE, shadowViewProj.Data());
  // No shape has this number, so the first caster binds its mesh. The list is grouped by texture
  // first, so the same shape may be bound again later.
  int bound = -1;
  for (const Solid& s : opaque_) {
    if (!s.castsShadow) continue;
    if (s.shape != bound) {
      bound = s.shape;
      glBindVertexArray(meshes_[s.shape].vao);
    }
    glUniformMatrix4fv(shadowModel_, 1, GL_FALSE, s.model.Data());
    glDrawElements(GL_TRIANGLES, meshes_[s.shape].indexCount, GL_UNSIGNED_INT, nullptr);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::DrawSky(Color background) {
  const Vector3 top = ToVec(background) * 0.72f;
  const Vector3 horizon = HorizonColor(background);
  glUniform3f(skyTop_, top.x, top.y, top.z);
  glUniform3f(skyHorizon_, horizon.x, horizon.y, horizon.z);
  // Switching the test off also stops depth writes, so the cleared depth stays and every solid can
  // draw over the sky.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glBindVertexArray(skyVao_);
  // No attributes are supplied, so the shader has to work out its three corners from the vertex
  // number.
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void SceneRenderer::DrawSolids(const std::vector<Solid>& solids, bool transparent) {
  int boundShape = -1, boundTexture = -1;
  float normal[9];
  for (const Solid& s : solids) {
    // A texture number outside the table takes the nearest variant instead of reading past the
    // array.
    const LitProgram& lit = lit_[std::clamp(s.texture, 0, kSurfaceCount - 1)];
    if (s.texture != boundTexture) {
      boundTexture = s.texture;
      // Forces the shape branch below to run again: uBox is stored per program, so the new one
      // needs it set even when the shape stays the same.
      boundShape = -1;
      glUseProgram(lit.id);
    }
    if (s.shape != boundShape) {
      boundShape = s.shape;
      glBindVertexArray(meshes_[s.shape].vao);
      // Flat shapes show both faces; closed ones only their outside.
      const bool flat =
          s.shape == static_cast<int>(PrimitiveShape::Plane) || s.shape == static_cast<int>(PrimitiveShape::Quad);
      if (flat || transparent)
        glDisable(GL_CULL_FACE);
      else
        glEnable(GL_CULL_FACE);
      glUniform1i(lit.box, s.shape == static_cast<int>(PrimitiveShape::Cube) ? 1 : 0);
    }
    NormalMatrix(s.model, normal);
    glUniformMatrix4fv(lit.model, 1, GL_FALSE, s.model.Data());
    glUniformMatrix3fv(lit.normalMatrix, 1, GL_FALSE, normal);
    // The sign is dropped, so a mirrored object gives the shader the same size as a plain one.
    glUniform3f(lit.scale, std::fabs(s.scale.x), std::fabs(s.scale.y), std::fabs(s.scale.z));
    glUniform4f(lit.color, s.color.r, s.color.g, s.color.b, s.color.a);
    glDrawElements(GL_TRIANGLES, meshes_[s.shape].indexCount, GL_UNSIGNED_INT, nullptr);
    // Counts opaque and transparent solids alike; shadow casters and effects are not included.
    ++drawnObjects_;
  }
}

// Corners run around the quad: a and b get colour ca, c and d get cb, so a ribbon can fade along
// its length. The corner coordinates span -1 to 1, and the profile travels in each vertex, which
// lets one draw call mix different effect shapes.
void SceneRenderer::AddQuad(std::vector<EffectVertex>& out, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color ca,
                            Color cb, float profile) {
  const EffectVertex va{a.x, a.y, a.z, ca.r, ca.g, ca.b, ca.a, -1, -1, profile};
  const EffectVertex vb{b.x, b.y, b.z, ca.r, ca.g, ca.b, ca.a, 1, -1, profile};
  const EffectVertex vc{c.x, c.y, c.z, cb.r, cb.g, cb.b, cb.a, 1, 1, profile};
  const EffectVertex vd{d.x, d.y, d.z, cb.r, cb.g, cb.b, cb.a, -1, 1, profile};
  out.insert(out.end(), {va, vb, vc, va, vc, vd});
}

void SceneRenderer::AddParticles(const ParticleSystem& ps, Vector3 camRight, Vector3 camUp) {
  std::vector<EffectVertex>& out = ps.additive ? additive_ : blended_;
  // The line the camera looks along. Its sign does not matter to the streaks, which use it only to
  // remove motion along it and to find a perpendicular.
  const Vector3 viewAxis = Vector3::Cross(camRight, camUp);
  const auto& particles = ps.Particles();
  for (size_t i = 0; i < particles.size(); ++i) {
    const Particle& p = particles[i];
    const Vector3 c = ps.WorldPosition(p);
    // 1 at birth and 0 at the end; a particle without a start lifetime stays at 1.
    const float life = p.startLifetime > 0.0f ? std::clamp(p.remainingLifetime / p.startLifetime, 0.0f, 1.0f) : 1.0f;
    // Half the current size, sliding towards size * endSizeScale: size 0.4 with an end scale of
    // 0.5 gives 0.15 at half life.
    const float h = 0.5f * p.size * (ps.endSizeScale + (1.0f - ps.endSizeScale) * life);
    Color color = p.color;
    // Full strength for the first half of the life, then a straight fade: a quarter left gives
    // half the alpha.
    color.a *= std::clamp(life * 2.0f, 0.0f, 1.0f);
    switch (ps.renderShape) {
      case ParticleShape::Square:
      case ParticleShape::Soft: {
        const Vector3 r = camRight * h, u = camUp * h;
        AddQuad(out, c - r - u, c + r - u, c + r + u, c - r + u, color, color,
                ps.renderShape == ParticleShape::Soft ? kPuff : kFlat);
        break;
      }
      case ParticleShape::Star: {
        // Three rays turned by a per-particle angle, over a soft core.
        const float turn = Hash01(&ps, i) * 3.14159265f;
        // The rays lie 60 degrees apart and each reaches both ways from the centre, so a turn of
        // up to half a circle covers every look. The first is longer, which gives the star a main
        // axis.
        for (int ray = 0; ray < 3; ++ray) {
          const float a = turn + static_cast<float>(ray) * 1.0471976f;
          const float length = h * (ray == 0 ? 1.25f : 0.85f);
          const Vector3 along = (camRight * std::cos(a) + camUp * std::sin(a)) * length;
          const Vector3 across = (camUp * std::cos(a) - camRight * std::sin(a)) * (h * 0.2f);
          AddQuad(out, c - along - across, c + along - across, c + along + across, c - along + across, color, color,
                  kRay);
        }
        const Vector3 r = camRight * (h * 0.6f), u = camUp * (h * 0.6f);
        AddQuad(out, c - r - u, c + r - u, c + r + u, c - r + u, color, color, kPuff);
        break;
      }
      case ParticleShape::Streak: {
        Vector3 v = ps.simulationSpace == ParticleSimulationSpace::Local
                        ? ps.GetTransform()->TransformDirection(p.velocity)
                        : p.velocity;
        // Seen along the camera's axis a streak would vanish: only its sideways part stretches it.
        v = v - viewAxis * Vector3::Dot(v, viewAxis);
        // Taken after the forward part is removed. A particle moving straight at the camera, or
        // not at all, has no sideways direction and is drawn along the camera's up.
        const float speed = v.Magnitude();
        const Vector3 dir = speed > 1e-4f ? v / speed : camUp;
        // Half the length grows by 0.02 per unit of speed: h = 0.1 at speed 10 reaches 0.3 either
        // way.
        const Vector3 along = dir * (h + speed * 0.02f),
                      across = Vector3::Cross(dir, viewAxis).Normalized() * (h * 0.5f);
        AddQuad(out, c - along - across, c + along - across, c + along + across, c - along + across, color, color,
                kRay);
        break;
      }
    }
  }
}

// Expects the effect program and the blend mode to be set already. Each call replaces the buffer's
// storage, so the additive batch can reuse it right after the blended one.
void SceneRenderer::DrawEffects(const std::vector<EffectVertex>& vertices) {
  glBindVertexArray(dynamicVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(EffectVertex)), vertices.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
}

}  // namespace bh
