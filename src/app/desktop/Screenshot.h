#pragma once
// Saves what the current GL framebuffer shows as a PNG file.
#include <string>

namespace bh {

/// Reads back 'width' x 'height' pixels of the framebuffer being drawn (before the swap) and
/// writes them, top row first, to 'path'. False with the reason in 'error' when it cannot.
bool SaveScreenshot(const std::string& path, int width, int height, std::string* error);

}  // namespace bh
