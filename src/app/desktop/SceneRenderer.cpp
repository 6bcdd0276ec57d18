#include <epoxy/gl.h>

#include "app/desktop/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/desktop/RenderMeshes.h"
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

// Shader bodies are written in the common subset of GLSL 3.30 core and GLSL ES 3.00: only the
// header line differs between desktop and a phone.
const char* const kShaderHeader = "#version 330 core\n";
const char* const kFragmentHeader = "#version 330 core\nprecision highp float;\n";

const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  gl_Position = uViewProj * world;
}
)";

const char* const kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uSunDir;      // the way the sunlight travels
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uEye;
uniform int uPointCount;
uniform vec3 uPointPos[4];
uniform vec3 uPointColor[4];
uniform float uPointRange[4];
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;  // planes and quads are seen from both sides
  vec3 toSun = -uSunDir;
  float diffuse = max(dot(n, toSun), 0.0);
  // Sky and ground ambient, the sun, and a weak fill from the opposite side so faces in shade
  // keep their form.
  vec3 fillDir = normalize(vec3(uSunDir.x, 0.35, uSunDir.z));
  float fill = max(dot(n, fillDir), 0.0) * 0.22;
  vec3 light = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) + uSunColor * (0.8 * diffuse) + uSkyAmbient * fill;
  for (int i = 0; i < 4; ++i) {
    if (i >= uPointCount) break;
    vec3 d = uPointPos[i] - vWorld;
    float dist = max(length(d), 1e-4);
    float fall = clamp(1.0 - dist / uPointRange[i], 0.0, 1.0);
    light += uPointColor[i] * max(dot(n, d / dist), 0.0) * fall * fall;
  }
  vec3 view = normalize(uEye - vWorld);
  vec3 halfway = normalize(toSun + view);
  float specular = diffuse > 0.0 ? pow(max(dot(n, halfway), 0.0), 24.0) * 0.18 : 0.0;
  vec3 color = uColor.rgb * light + uSunColor * specular;
  fragColor = vec4(color, uColor.a);
}
)";

const char* const kColorVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* const kColorFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// One triangle that covers the viewport; the colour of each pixel follows the height of its view
// ray, from a pale horizon up to the zenith.
const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vNdc = p * 2.0 - 1.0;
  gl_Position = vec4(vNdc, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(
in vec2 vNdc;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform mat4 uInverseViewProj;
uniform vec3 uEye;
out vec4 fragColor;
void main() {
  vec4 far = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uEye);
  // Most of the change happens in the first 25 degrees above the horizon, where a game's camera looks.
  float up = pow(clamp(dir.y * 2.4, 0.0, 1.0), 0.6);
  vec3 color = dir.y >= 0.0 ? mix(uHorizon, uTop, up) : uHorizon * (1.0 + 0.3 * dir.y);
  fragColor = vec4(color, 1.0);
}
)";

GLuint CompileShader(GLenum type, const char* header, const char* body, const char* name) {
  GLuint shader = glCreateShader(type);
  const char* sources[] = {header, body};
  glShaderSource(shader, 2, sources, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    LogError(std::string("renderer: shader '") + name + "' does not compile: " + log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint LinkProgram(const char* vertex, const char* fragment, const char* name) {
  GLuint vs = CompileShader(GL_VERTEX_SHADER, kShaderHeader, vertex, name);
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, kFragmentHeader, fragment, name);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    LogError(std::string("renderer: shader '") + name + "' does not link: " + log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// The inverse-transpose of a model matrix's upper 3x3, column-major, for turning normals.
void NormalMatrix(const Matrix4x4& model, float out[9]) {
  const Matrix4x4 n = model.Inverse().Transposed();
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) out[c * 3 + r] = n.m[c][r];
}

Vector3 ToVec(Color c) { return {c.r, c.g, c.b}; }

// What one walk over the loaded scenes finds to draw.
struct Visible {
  std::vector<const Renderer*> solids;  // MeshRenderer and SkinnedMeshRenderer
  std::vector<const Light*> lights;
  std::vector<const ParticleSystem*> particles;
  std::vector<const LineRenderer*> lines;
  std::vector<const TrailRenderer*> trails;
};

void Collect(const GameObject& object, Visible& out) {
  if (!object.ActiveInHierarchy()) return;
  for (const auto& owned : object.Components()) {
    const Component* c = owned.get();
    if (!c->IsActiveAndEnabled()) continue;
    if (auto* r = dynamic_cast<const Renderer*>(c)) {
      if (dynamic_cast<const MeshRenderer*>(r) || dynamic_cast<const SkinnedMeshRenderer*>(r)) out.solids.push_back(r);
      else if (auto* l = dynamic_cast<const LineRenderer*>(r)) out.lines.push_back(l);
      else if (auto* t = dynamic_cast<const TrailRenderer*>(r)) out.trails.push_back(t);
    } else if (auto* light = dynamic_cast<const Light*>(c)) {
      out.lights.push_back(light);
    } else if (auto* ps = dynamic_cast<const ParticleSystem*>(c)) {
      out.particles.push_back(ps);
    }
  }
  for (const Transform* child : object.GetTransform()->Children()) Collect(*child->GetGameObject(), out);
}

}  // namespace

SceneRenderer::~SceneRenderer() { Shutdown(); }

bool SceneRenderer::Init() {
  litProgram_ = LinkProgram(kLitVertex, kLitFragment, "lit");
  colorProgram_ = LinkProgram(kColorVertex, kColorFragment, "color");
  skyProgram_ = LinkProgram(kSkyVertex, kSkyFragment, "sky");
  if (!litProgram_ || !colorProgram_ || !skyProgram_) {
    Shutdown();
    return false;
  }
  auto u = [this](const char* name) { return glGetUniformLocation(litProgram_, name); };
  lit_ = {u("uViewProj"),    u("uModel"),       u("uNormalMatrix"), u("uColor"),       u("uSunDir"),
          u("uSunColor"),    u("uSkyAmbient"),  u("uGroundAmbient"), u("uEye"),        u("uPointCount"),
          u("uPointPos"),    u("uPointColor"),  u("uPointRange")};
  colorViewProj_ = glGetUniformLocation(colorProgram_, "uViewProj");
  skyTop_ = glGetUniformLocation(skyProgram_, "uTop");
  skyHorizon_ = glGetUniformLocation(skyProgram_, "uHorizon");
  skyInverseViewProj_ = glGetUniformLocation(skyProgram_, "uInverseViewProj");
  skyEye_ = glGetUniformLocation(skyProgram_, "uEye");

  for (int s = 0; s < 6; ++s) {
    const RenderMeshData data = BuildPrimitiveMesh(static_cast<PrimitiveShape>(s));
    Mesh& mesh = meshes_[s];
    glGenVertexArrays(1, &mesh.vao);
    glBindVertexArray(mesh.vao);
    glGenBuffers(1, &mesh.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(RenderVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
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

  glGenVertexArrays(1, &dynamicVao_);
  glBindVertexArray(dynamicVao_);
  glGenBuffers(1, &dynamicVbo_);
  glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(ColoredVertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ColoredVertex),
                        reinterpret_cast<void*>(offsetof(ColoredVertex, r)));
  glGenVertexArrays(1, &skyVao_);
  glBindVertexArray(0);
  initialized_ = true;
  return true;
}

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
  dynamicVao_ = dynamicVbo_ = skyVao_ = 0;
  for (uint32_t* p : {&litProgram_, &colorProgram_, &skyProgram_}) {
    if (*p) glDeleteProgram(*p);
    *p = 0;
  }
  initialized_ = false;
}

void SceneRenderer::Render(Game& game, int width, int height) {
  drawnObjects_ = 0;
  glViewport(0, 0, width, height);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  Camera* camera = Camera::Main(game);
  const Color background = camera ? camera->backgroundColor : Color(0.1f, 0.1f, 0.12f, 1.0f);
  glClearColor(background.r, background.g, background.b, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!initialized_ || !camera) return;

  const Vector4 rect = camera->PixelRect();
  glViewport(static_cast<GLint>(rect.x), static_cast<GLint>(rect.y), static_cast<GLsizei>(rect.z),
             static_cast<GLsizei>(rect.w));
  const Transform* eyeTransform = camera->GetTransform();
  const Vector3 eye = eyeTransform->GetPosition();
  const Vector3 camRight = eyeTransform->Right(), camUp = eyeTransform->Up();
  const Matrix4x4 viewProj = camera->ProjectionMatrix() * camera->ViewMatrix();

  glUseProgram(skyProgram_);
  glUniformMatrix4fv(skyInverseViewProj_, 1, GL_FALSE, viewProj.Inverse().Data());
  glUniform3f(skyEye_, eye.x, eye.y, eye.z);
  DrawSky(background);

  Visible visible;
  for (Scene* scene : game.LoadedScenes())
    for (const GameObject* root : scene->GetRootGameObjects()) Collect(*root, visible);

  // ---- lights: the brightest directional light is the sun; up to four point lights ----
  Vector3 sunDir = Vector3(0.35f, -0.8f, 0.45f).Normalized();
  Vector3 sunColor(1.0f, 0.96f, 0.88f);
  float best = -1.0f;
  float pointPos[12] = {}, pointColor[12] = {}, pointRange[4] = {};
  int points = 0;
  for (const Light* light : visible.lights) {
    const Vector3 c = ToVec(light->color) * light->intensity;
    if (light->type == LightType::Directional) {
      if (light->intensity > best) {
        best = light->intensity;
        sunDir = light->GetTransform()->Forward().Normalized();
        sunColor = c;
      }
    } else if (points < 4) {
      const Vector3 p = light->GetTransform()->GetPosition();
      pointPos[points * 3] = p.x, pointPos[points * 3 + 1] = p.y, pointPos[points * 3 + 2] = p.z;
      pointColor[points * 3] = c.x, pointColor[points * 3 + 1] = c.y, pointColor[points * 3 + 2] = c.z;
      pointRange[points] = std::max(light->range, 0.01f);
      ++points;
    }
  }
  const Vector3 skyAmbient = Vector3::Lerp(ToVec(background), Vector3(0.55f, 0.6f, 0.7f), 0.5f) * 0.55f;
  const Vector3 groundAmbient(0.22f, 0.19f, 0.16f);

  glUseProgram(litProgram_);
  glUniformMatrix4fv(lit_.viewProj, 1, GL_FALSE, viewProj.Data());
  glUniform3f(lit_.sunDir, sunDir.x, sunDir.y, sunDir.z);
  glUniform3f(lit_.sunColor, sunColor.x, sunColor.y, sunColor.z);
  glUniform3f(lit_.skyAmbient, skyAmbient.x, skyAmbient.y, skyAmbient.z);
  glUniform3f(lit_.groundAmbient, groundAmbient.x, groundAmbient.y, groundAmbient.z);
  glUniform3f(lit_.eye, eye.x, eye.y, eye.z);
  glUniform1i(lit_.pointCount, points);
  glUniform3fv(lit_.pointPos, 4, pointPos);
  glUniform3fv(lit_.pointColor, 4, pointColor);
  glUniform1fv(lit_.pointRange, 4, pointRange);

  // ---- solids, and a shadow blob under each upright capsule (the characters) ----
  opaque_.clear();
  transparent_.clear();
  effects_.clear();
  auto blob = [this](Vector3 centre, float radius) {
    constexpr int kSides = 16;
    const ColoredVertex mid{centre.x, centre.y, centre.z, 0.0f, 0.0f, 0.0f, 0.38f};
    for (int i = 0; i < kSides; ++i) {
      const float a0 = 6.2831853f * static_cast<float>(i) / kSides, a1 = 6.2831853f * static_cast<float>(i + 1) / kSides;
      effects_.push_back(mid);
      effects_.push_back({centre.x + radius * std::cos(a0), centre.y, centre.z + radius * std::sin(a0), 0, 0, 0, 0});
      effects_.push_back({centre.x + radius * std::cos(a1), centre.y, centre.z + radius * std::sin(a1), 0, 0, 0, 0});
    }
  };
  for (const Renderer* r : visible.solids) {
    PrimitiveShape shape;
    if (auto* mr = dynamic_cast<const MeshRenderer*>(r)) shape = mr->shape;
    else shape = static_cast<const SkinnedMeshRenderer*>(r)->shape;
    const Transform* t = r->GetTransform();
    Solid s{t->LocalToWorldMatrix(), r->color, static_cast<int>(shape)};
    (r->color.a < 0.99f ? transparent_ : opaque_).push_back(s);
    if (shape == PrimitiveShape::Capsule && r->castShadows && t->Up().y > 0.9f) {
      const Vector3 half = Vector3::Scale(PrimitiveHalfExtents(shape), t->GetLossyScale());
      const Vector3 p = t->GetPosition();
      blob({p.x, p.y - std::fabs(half.y) + 0.03f, p.z}, std::max(std::fabs(half.x), std::fabs(half.z)) * 1.6f);
    }
  }
  std::stable_sort(opaque_.begin(), opaque_.end(), [](const Solid& a, const Solid& b) { return a.shape < b.shape; });
  auto distance = [&eye](const Solid& s) {
    const Vector3 p(s.model.m[3][0], s.model.m[3][1], s.model.m[3][2]);
    return (p - eye).SqrMagnitude();
  };
  std::sort(transparent_.begin(), transparent_.end(),
            [&](const Solid& a, const Solid& b) { return distance(a) > distance(b); });

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  DrawSolids(opaque_, false);

  // ---- effects: particles, lines and trails as camera-facing strips ----
  auto quad = [this](Vector3 a, Vector3 b, Vector3 c, Vector3 d, Color ca, Color cb) {
    // a-b at one end (colour ca), d-c at the other (cb).
    const ColoredVertex va{a.x, a.y, a.z, ca.r, ca.g, ca.b, ca.a}, vb{b.x, b.y, b.z, ca.r, ca.g, ca.b, ca.a};
    const ColoredVertex vc{c.x, c.y, c.z, cb.r, cb.g, cb.b, cb.a}, vd{d.x, d.y, d.z, cb.r, cb.g, cb.b, cb.a};
    effects_.insert(effects_.end(), {va, vb, vc, va, vc, vd});
  };
  for (const ParticleSystem* ps : visible.particles) {
    for (const Particle& p : ps->Particles()) {
      const Vector3 c = ps->WorldPosition(p);
      const float h = 0.5f * p.size;
      const Vector3 r = camRight * h, u = camUp * h;
      Color color = p.color;
      const float life = p.startLifetime > 0.0f ? p.remainingLifetime / p.startLifetime : 1.0f;
      color.a *= std::clamp(life * 2.0f, 0.0f, 1.0f);
      quad(c - r - u, c + r - u, c + r + u, c - r + u, color, color);
    }
  }
  auto ribbon = [&](Vector3 p0, Vector3 p1, float w0, float w1, Color c0, Color c1) {
    const Vector3 dir = p1 - p0;
    if (dir.SqrMagnitude() < 1e-10f) return;
    Vector3 side = Vector3::Cross(dir, eye - (p0 + p1) * 0.5f).Normalized();
    if (side.SqrMagnitude() < 0.5f) side = camRight;
    quad(p0 - side * (0.5f * w0), p0 + side * (0.5f * w0), p1 + side * (0.5f * w1), p1 - side * (0.5f * w1), c0, c1);
  };
  for (const LineRenderer* line : visible.lines) {
    const int n = line->GetPositionCount();
    for (int i = 0; i + 1 < n; ++i)
      ribbon(line->WorldPosition(i), line->WorldPosition(i + 1), line->width, line->width, line->color, line->color);
    if (line->loop && n > 2)
      ribbon(line->WorldPosition(n - 1), line->WorldPosition(0), line->width, line->width, line->color, line->color);
  }
  const double now = game.Time().time;
  for (const TrailRenderer* trail : visible.trails) {
    const auto& pts = trail->Points();
    auto fade = [&](const TrailRenderer::Point& p) {
      return std::clamp(1.0f - static_cast<float>(now - p.time) / std::max(trail->time, 1e-3f), 0.0f, 1.0f);
    };
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      const float f0 = fade(pts[i]), f1 = fade(pts[i + 1]);
      Color c0 = trail->color, c1 = trail->color;
      c0.a *= f0;
      c1.a *= f1;
      ribbon(pts[i].position, pts[i + 1].position, trail->width * f0, trail->width * f1, c0, c1);
    }
  }

  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  if (!transparent_.empty()) {
    glUseProgram(litProgram_);
    DrawSolids(transparent_, true);
  }
  if (!effects_.empty()) {
    glUseProgram(colorProgram_);
    glUniformMatrix4fv(colorViewProj_, 1, GL_FALSE, viewProj.Data());
    glDisable(GL_CULL_FACE);
    DrawColored(effects_);
  }
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(0);
  glUseProgram(0);
  glViewport(0, 0, width, height);
}

void SceneRenderer::DrawSky(Color background) {
  const Vector3 top = ToVec(background) * 0.72f;
  // A paler haze at the horizon, in proportion to the background: a dark menu backdrop stays dark.
  const Vector3 bg = ToVec(background);
  const Vector3 horizon = Vector3::Min(bg * 1.15f + Vector3(0.06f, 0.06f, 0.05f), Vector3(1.0f, 1.0f, 1.0f));
  glUniform3f(skyTop_, top.x, top.y, top.z);
  glUniform3f(skyHorizon_, horizon.x, horizon.y, horizon.z);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glBindVertexArray(skyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

void SceneRenderer::DrawSolids(const std::vector<Solid>& solids, bool transparent) {
  int bound = -1;
  float normal[9];
  for (const Solid& s : solids) {
    if (s.shape != bound) {
      bound = s.shape;
      const Mesh& mesh = meshes_[s.shape];
      glBindVertexArray(mesh.vao);
      // Flat shapes show both faces; closed ones only their outside.
      const bool flat = s.shape == static_cast<int>(PrimitiveShape::Plane) || s.shape == static_cast<int>(PrimitiveShape::Quad);
      if (flat || transparent) glDisable(GL_CULL_FACE);
      else glEnable(GL_CULL_FACE);
    }
    NormalMatrix(s.model, normal);
    glUniformMatrix4fv(lit_.model, 1, GL_FALSE, s.model.Data());
    glUniformMatrix3fv(lit_.normalMatrix, 1, GL_FALSE, normal);
    glUniform4f(lit_.color, s.color.r, s.color.g, s.color.b, s.color.a);
    glDrawElements(GL_TRIANGLES, meshes_[s.shape].indexCount, GL_UNSIGNED_INT, nullptr);
    ++drawnObjects_;
  }
}

void SceneRenderer::DrawColored(const std::vector<ColoredVertex>& vertices) {
  glBindVertexArray(dynamicVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dynamicVbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(ColoredVertex)), vertices.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
}

}  // namespace bh
