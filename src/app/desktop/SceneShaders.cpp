/*
 * Holds the GLSL text of four programs and turns a vertex and fragment pair into a linked GL
 * program. The bodies carry no version line: BuildProgram puts a header ahead of each one, adds
 * the caller's defines to the fragment header, compiles both through CompileShader and links the
 * result. Failures are logged under the source's name and come back as 0, with the GL objects made
 * so far deleted. A GL context must be current during the call.
 */
#include <epoxy/gl.h>

#include "app/desktop/SceneShaders.h"

#include <string>

#include "platform/log/Log.h"

namespace bh {

namespace {

// GLSL wants the version line before any other code, so the header is the first source string and
// the body follows.
const char* const kVertexHeader = "#version 330 core\n";
// GLSL ES has no default precision for floats in fragment shaders or for shadow samplers; desktop
// GLSL accepts these lines without effect. The final newline lets the defines start on a line of
// their own.
const char* const kFragmentHeader = "#version 330 core\nprecision highp float;\nprecision highp sampler2DShadow;\n";

// Scaling aPosition by uScale makes patterns metric: a corner at 0.5 on an object scaled by 3 gets
// vLocal 1.5. The shadow position goes from -1..1 to 0..1 to serve as texture coordinate and depth
// to compare. It is not divided by w, so uShadowViewProj has to be an orthographic projection.
const char* const kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uShadowViewProj;
uniform vec3 uScale;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;        // object space in metres: patterns stay on the object and keep their size
out vec3 vLocalNormal;
out vec3 vShadow;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vLocal = aPosition * uScale;
  vLocalNormal = aNormal;
  // Pushed off the surface along its normal so a surface does not shadow itself.
  vec4 s = uShadowViewProj * vec4(world.xyz + normalize(vNormal) * 0.04, 1.0);
  vShadow = s.xyz * 0.5 + 0.5;
  gl_Position = uViewProj * world;
}
)";

// Needs SURFACE from BuildProgram's defines; 0 keeps the plain colour, and 5 returns before any
// lighting, with 40% of the fog. uSunDir must have unit length, since it is used without
// normalising. The light arrays hold four entries, and each counted light needs a range above 0
// because the distance is divided by it: at half range the light falls to 0.5 * 0.5 = 0.25. Fog
// grows with the square of distance times density, so where that product is 1 the haze covers
// about 63%. In Wood, 0.4 m across the grain is a seam and 0.5 m the middle of a board.
const char* const kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
in vec3 vLocalNormal;
in vec3 vShadow;
// SURFACE (defined before this text) picks the pattern at compile time: 0 flat, 1 sand,
// 2 concrete, 3 wood, 4 metal, 5 glow, 6 grass. One program per surface: a software rasteriser runs every
// branch's texture lookups whether taken or not.
uniform vec4 uColor;
uniform int uBox;          // the shape is a box: wood gets a crate's frame
uniform vec3 uScale;
uniform sampler2D uNoise;
uniform sampler2DShadow uShadowMap;
uniform vec3 uSunDir;      // the way the sunlight travels
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform int uPointCount;
uniform vec3 uPointPos[4];
uniform vec3 uPointColor[4];
uniform float uPointRange[4];
out vec4 fragColor;

// Coordinates on the face: along the grain (horizontal) and across it.
vec2 FaceCoords() {
  vec3 a = abs(vLocalNormal);
  if (a.y > a.x && a.y > a.z) return vLocal.xz;
  return a.x > a.z ? vLocal.zy : vLocal.xy;
}

// The noise image laid on the face, 'scale' repeats per metre. One lookup, projected along the
// face's main axis: boxes need no more, and on round shapes the seams hide in the shading.
vec4 Noise(float scale) { return texture(uNoise, FaceCoords() * scale); }

// Each layer samples at its own scale and from another channel, so no repeat of the image lines
// up with the next one's and the tiling does not show.
vec3 Sand(vec3 base) {
  vec4 grain = Noise(2.7), mid = Noise(0.21), broad = Noise(0.029);
  vec2 p = vLocal.xz;
  float ripple = sin(dot(p, vec2(1.3, 0.5)) * 2.6 + mid.g * 9.0) * 0.5 + 0.5;
  float shade = 0.93 + (broad.b - 0.5) * 0.16 + (mid.g - 0.5) * 0.09 + (ripple - 0.5) * 0.03;
  return base * shade * (0.97 + (grain.r - 0.5) * 0.08);
}

vec3 Concrete(vec3 base) {
  vec4 grain = Noise(3.1), mid = Noise(0.45), broad = Noise(0.11);
  float shade = 0.92 + (broad.b - 0.5) * 0.16 + (mid.g - 0.5) * 0.1 + (grain.r - 0.5) * 0.05;
  float pits = smoothstep(0.86, 0.96, grain.r) * 0.12;
  return base * (shade - pits);
}

vec3 Wood(vec3 base) {
  vec2 f = FaceCoords();
  // Boards 0.2 m wide across the grain, each with its own shade and a dark seam between them.
  float board = floor(f.y / 0.2);
  float seam = smoothstep(0.0, 0.012, 0.1 - abs(fract(f.y / 0.2) - 0.5) * 0.2);
  float boardShade = texture(uNoise, vec2(board * 0.137, 0.31)).b;
  float grain = texture(uNoise, vec2(f.x * 0.35, f.y * 1.3 + board * 0.21)).a;
  vec3 color = base * (0.78 + boardShade * 0.3) * (0.86 + grain * 0.22);
  if (uBox == 1) {
    // A crate's frame: darker boards round the edge of every face.
    vec3 inset = uScale * 0.5 - abs(vLocal);
    vec3 a = abs(vLocalNormal);
    float edge = a.y > a.x && a.y > a.z ? min(inset.x, inset.z) : (a.x > a.z ? min(inset.y, inset.z) : min(inset.x, inset.y));
    float frame = 1.0 - smoothstep(0.07, 0.08, edge);
    color = mix(color, base * 0.7 * (0.85 + grain * 0.2), frame);
    seam = mix(seam, 1.0, frame);
  }
  return color * mix(0.55, 1.0, seam);
}

vec3 Metal(vec3 base) {
  vec4 fine = Noise(1.7), broad = Noise(0.3);
  float brushed = texture(uNoise, FaceCoords() * vec2(0.4, 3.0)).a;
  vec3 color = base * (0.86 + brushed * 0.2 + (fine.g - 0.5) * 0.1);
  float rust = smoothstep(0.6, 0.78, broad.b) * 0.6;
  return mix(color, vec3(0.36, 0.22, 0.13) * (0.7 + fine.r * 0.5), rust);
}

// A forest floor: tufts of grass in two greens, bare earth and fallen needles in the gaps.
vec3 Grass(vec3 base) {
  vec4 blades = Noise(4.3), mid = Noise(0.37), broad = Noise(0.043);
  float dryness = smoothstep(0.35, 0.75, broad.b + (mid.g - 0.5) * 0.5);
  vec3 lush = base * vec3(0.82, 1.08, 0.78), dry = base * vec3(1.18, 1.02, 0.7);
  vec3 color = mix(lush, dry, dryness) * (0.84 + blades.r * 0.3);
  float earth = smoothstep(0.78, 0.9, mid.a) * 0.55;
  return mix(color, vec3(0.3, 0.22, 0.14) * (0.8 + blades.g * 0.4), earth);
}

// Sunlit share of the fragment: one comparison, filtered over the 2 x 2 texels round it by the
// sampler; outside the map, all lit.
float SunShadow() {
  float lit = texture(uShadowMap, vShadow);
  vec3 inside = step(vec3(0.0), vShadow) * step(vShadow, vec3(1.0));
  return mix(1.0, lit, inside.x * inside.y * inside.z);
}

vec3 Fog(vec3 color, float amount) {
  float d = length(uEye - vWorld) * uFogDensity;
  return mix(color, uFogColor, (1.0 - exp(-d * d)) * amount);
}

void main() {
  vec3 albedo = uColor.rgb;
#if SURFACE == 5
  fragColor = vec4(Fog(albedo, 0.4), uColor.a);
  return;
#endif
  float shininess = 24.0, gloss = 0.16;
#if SURFACE == 1
  albedo = Sand(albedo);
  gloss = 0.04;
#elif SURFACE == 2
  albedo = Concrete(albedo);
  gloss = 0.06;
#elif SURFACE == 3
  albedo = Wood(albedo);
  gloss = 0.05;
#elif SURFACE == 4
  albedo = Metal(albedo);
  shininess = 40.0;
  gloss = 0.45;
#elif SURFACE == 6
  albedo = Grass(albedo);
  gloss = 0.03;
#endif

  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;  // planes and quads are seen from both sides
  vec3 toSun = -uSunDir;
  float sun = SunShadow();
  float diffuse = max(dot(n, toSun), 0.0) * sun;
  // Soft ambient from the sky above and the sunlit ground below, and a weak fill from the
  // opposite side so faces in shade keep their form.
  vec3 fillDir = normalize(vec3(uSunDir.x, 0.35, uSunDir.z));
  float fill = max(dot(n, fillDir), 0.0) * 0.2;
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  vec3 light = ambient + uSunColor * (0.85 * diffuse) + uSkyAmbient * fill;
  for (int i = 0; i < 4; ++i) {
    if (i >= uPointCount) break;
    vec3 d = uPointPos[i] - vWorld;
    float dist = max(length(d), 1e-4);
    float fall = clamp(1.0 - dist / uPointRange[i], 0.0, 1.0);
    light += uPointColor[i] * max(dot(n, d / dist), 0.0) * fall * fall;
  }
  vec3 view = normalize(uEye - vWorld);
  vec3 halfway = normalize(toSun + view);
  float specular = diffuse > 0.0 ? pow(max(dot(n, halfway), 0.0), shininess) * gloss * sun : 0.0;
  vec3 color = albedo * light + uSunColor * specular;
  fragColor = vec4(Fog(color, 1.0), uColor.a);
}
)";

// Must be given the same uModel and uShadowViewProj as the lit pass, or the stored depths will not
// match vShadow. Only the lit pass adds the offset along the normal.
const char* const kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
uniform mat4 uShadowViewProj;
uniform mat4 uModel;
void main() { gl_Position = uShadowViewProj * (uModel * vec4(aPosition, 1.0)); }
)";

// Empty because the depth written comes from gl_Position; no colour is output.
const char* const kShadowFragment = R"(
void main() {}
)";

// Positions arrive in world space, so there is no model matrix. The three corners of a triangle
// should carry the same profile number in aShape.z, because it is interpolated like the rest and
// the fragment shader tests it against ranges such as 0.5 to 1.5.
const char* const kEffectVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec3 aShape;
uniform mat4 uViewProj;
out vec4 vColor;
out vec3 vShape;
out vec3 vWorld;
void main() {
  vColor = aColor;
  vShape = aShape;
  vWorld = aPosition;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// vShape.xy runs from -1 to 1 across the quad; vShape.z picks the profile: 0 flat, 1 a soft round
// puff, 2 a ray that thins to its tips with a hot core, 3 a ribbon soft at its edges.
const char* const kEffectFragment = R"(
in vec4 vColor;
in vec3 vShape;
in vec3 vWorld;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
  vec4 color = vColor;
  vec2 p = vShape.xy;
  if (vShape.z > 0.5 && vShape.z < 1.5) {
    float r = length(p);
    if (r >= 1.0) discard;
    color.a *= pow(1.0 - r, 1.4);
  } else if (vShape.z > 1.5 && vShape.z < 2.5) {
    float along = 1.0 - abs(p.x), across = 1.0 - abs(p.y);
    float a = pow(along, 1.6) * across * across;
    color.rgb = mix(color.rgb, vec3(1.0, 0.97, 0.85), pow(along, 6.0) * across);
    color.a *= a;
  } else if (vShape.z > 2.5) {
    color.a *= 1.0 - p.y * p.y;
  }
  float d = length(uEye - vWorld) * uFogDensity;
  color.rgb = mix(color.rgb, uFogColor, (1.0 - exp(-d * d)) * 0.6);
  fragColor = color;
}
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

// Takes the pixel's point on the far plane back to world space and subtracts the eye to get the
// view ray. At dir.y 0.2 the blend is 0.48 to the power 0.6, about 64% of the way to uTop; it is
// complete from about 0.42. Both branches give uHorizon at dir.y 0, so no edge shows there, and
// straight down is 70% of it.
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

// Returns a shader the caller must delete, or 0 after logging the reason.
GLuint CompileShader(GLenum type, const char* header, const char* body, const char* name) {
  GLuint shader = glCreateShader(type);
  const char* sources[] = {header, body};
  // Null lengths mean both strings end at their terminator. GL copies the text, so the caller's
  // strings may go away afterwards.
  glShaderSource(shader, 2, sources, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // A longer log is cut to fit; the zeroed buffer prints as empty if GL writes nothing.
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    LogError(std::string("renderer: shader '") + name + "' does not compile: " + log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

// Const objects are private to their source file by default; the extern declarations in the header
// give these four external linkage. The field order is name, vertex, fragment, and swapping the
// last two would still compile as C++.
const ShaderSource kLitShader{"lit", kLitVertex, kLitFragment};
const ShaderSource kShadowShader{"shadow", kShadowVertex, kShadowFragment};
const ShaderSource kEffectShader{"effect", kEffectVertex, kEffectFragment};
const ShaderSource kSkyShader{"sky", kSkyVertex, kSkyFragment};

uint32_t BuildProgram(const ShaderSource& source, const std::string& defines) {
  // The defines land after the version line and ahead of the body: "#define SURFACE 3\n" selects
  // the Wood branch. They do not reach the vertex shader.
  const std::string fragmentHeader = kFragmentHeader + defines;
  GLuint vs = CompileShader(GL_VERTEX_SHADER, kVertexHeader, source.vertex, source.name);
  GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentHeader.c_str(), source.fragment, source.name);
  // Checked only after both stages have compiled, so one run logs the errors of both.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked for deletion here and go away with the program, so the caller
  // has just one object to free.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  // Stages that compile alone can still fail together, for example when a fragment input has no
  // matching vertex output.
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    LogError(std::string("renderer: shader '") + source.name + "' does not link: " + log);
    glDeleteProgram(program);
    return 0;
  }
  // The caller owns the program. Uniforms that a SURFACE variant does not use may be dropped by
  // the linker; their location is then -1, which glUniform calls ignore.
  return program;
}

}  // namespace bh
