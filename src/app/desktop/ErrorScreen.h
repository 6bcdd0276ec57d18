#pragma once
// The message screen the window shows when the game cannot go on (a scene failed to load).
#include <string>

namespace bh {

class UiRenderer;

/// Draws one frame of the screen: a dark red background and the error, with the seconds left
/// before the window closes, into the current framebuffer of 'width' x 'height' pixels.
void DrawErrorScreen(UiRenderer& ui, const std::string& message, double secondsLeft, int width, int height);

}  // namespace bh
