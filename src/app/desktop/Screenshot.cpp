/*
 * Reads the back buffer into memory, turns the rows over and writes them as a PNG, reporting the
 * first step that fails through 'error', which may be null.
 */
#include <epoxy/gl.h>

#include "app/desktop/Screenshot.h"

#include <cstdint>
#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace bh {

bool SaveScreenshot(const std::string& path, int width, int height, std::string* error) {
  if (width <= 0 || height <= 0) {
    if (error) *error = "the window has no drawable area";
    return false;
  }
  const size_t row = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> pixels(row * static_cast<size_t>(height));
  // Emptied first so that the check after glReadPixels sees only errors of the read.
  while (glGetError() != GL_NO_ERROR) {
  }  // errors left by earlier drawing are not ours
  // The default alignment of 4 would pad rows: at width 5 a row takes 15 bytes, not 16, and padded
  // rows would overrun the buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  if (glGetError() != GL_NO_ERROR) {
    if (error) *error = "the framebuffer could not be read back";
    return false;
  }
  // GL's rows run bottom-up; an image file's top-down.
  std::vector<uint8_t> flipped(pixels.size());
  for (int y = 0; y < height; ++y)
    std::memcpy(&flipped[static_cast<size_t>(y) * row], &pixels[static_cast<size_t>(height - 1 - y) * row], row);
  if (!stbi_write_png(path.c_str(), width, height, 3, flipped.data(), static_cast<int>(row))) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace bh
