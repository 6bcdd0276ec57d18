#pragma once
// The scene renderer's GLSL programs and the code that builds them. Shader bodies are written in
// the common subset of GLSL 3.30 core and GLSL ES 3.00: only the header line differs between
// desktop and a phone.
#include <cstdint>
#include <string>

namespace bh {

/// Vertex and fragment sources of one program.
struct ShaderSource {
  const char* name;
  const char* vertex;
  const char* fragment;
};

/// Solids lit by the sun (with its shadow map), hemisphere ambient and point lights, with distance
/// fog; built once for each surface pattern (SURFACE: the SurfaceTexture's number).
extern const ShaderSource kLitShader;
/// Depth only, from the sun: the shadow map.
extern const ShaderSource kShadowShader;
/// Effects: coloured triangles shaped per vertex (flat, soft puff, ray, soft-edged ribbon), fogged.
extern const ShaderSource kEffectShader;
/// A gradient from the horizon haze to the zenith behind everything.
extern const ShaderSource kSkyShader;

/// Compiles and links one program, with 'defines' ("#define NAME value" lines) ahead of the
/// fragment shader's text; 0 (with the GL log in the game's log) when it does not build.
uint32_t BuildProgram(const ShaderSource& source, const std::string& defines = "");

}  // namespace bh
