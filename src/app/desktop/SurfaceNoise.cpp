#include "app/desktop/SurfaceNoise.h"

#include <algorithm>
#include <cmath>

namespace bh {

namespace {

// A lattice value in [0, 1] for integer coordinates; the image wraps because every caller
// reduces the coordinates modulo its period first.
float Lattice(int x, int y, int salt) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
               static_cast<uint32_t>(salt) * 0xcb1ab31fu;
  h = (h ^ (h >> 16)) * 0x7feb352du;
  h = (h ^ (h >> 15)) * 0x846ca68bu;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffu) / 65535.0f;
}

float Smooth(float t) { return t * t * (3.0f - 2.0f * t); }

// Value noise over the unit square with 'cellsX' x 'cellsY' cells, repeating at the square's edges.
float TiledNoise(float u, float v, int cellsX, int cellsY, int salt) {
  const float x = u * static_cast<float>(cellsX), y = v * static_cast<float>(cellsY);
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = Smooth(x - static_cast<float>(x0)), fy = Smooth(y - static_cast<float>(y0));
  auto at = [&](int ix, int iy) {
    return Lattice(((ix % cellsX) + cellsX) % cellsX, ((iy % cellsY) + cellsY) % cellsY, salt);
  };
  const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

// Octaves from 'cells' cells upward, each twice as fine and half as strong; result in [0, 1].
float TiledFbm(float u, float v, int cells, int octaves, int salt) {
  float sum = 0.0f, weight = 1.0f, total = 0.0f;
  for (int o = 0; o < octaves; ++o) {
    sum += TiledNoise(u, v, cells << o, cells << o, salt + o) * weight;
    total += weight;
    weight *= 0.5f;
  }
  return sum / total;
}

uint8_t Byte(float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Spreads a noise value that clusters around one half over most of the byte range.
float Contrast(float value, float gain) { return 0.5f + (value - 0.5f) * gain; }

}  // namespace

std::vector<uint8_t> GenerateSurfaceNoise(int size) {
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size);
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size);
      uint8_t* p = &pixels[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = Byte(Contrast(TiledFbm(u, v, size / 4, 2, 11), 1.45f));
      p[1] = Byte(Contrast(TiledFbm(u, v, 8, 4, 23), 1.6f));
      p[2] = Byte(Contrast(TiledFbm(u, v, 2, 3, 41), 1.3f));
      p[3] = Byte(Contrast(TiledFbm(u, v, 3, 2, 59) * 0.4f + TiledNoise(u, v, 4, size / 2, 67) * 0.6f, 1.6f));
    }
  return pixels;
}

}  // namespace bh
