#pragma once
// The one generated image behind every surface texture: a square of tileable noise whose four
// channels hold patterns at different scales, combined by the lit shader into sand, concrete,
// wood and metal. Made once at start-up; no image files.
#include <cstdint>
#include <vector>

namespace bh {

/// RGBA8 pixels, row by row, of a 'size' x 'size' image that repeats seamlessly [size: a power
/// of two >= 64]. R: fine grain; G: medium mottling; B: large blotches; A: streaks along the
/// image's X (wood grain, brushed metal). The same size gives the same image.
std::vector<uint8_t> GenerateSurfaceNoise(int size);

}  // namespace bh
