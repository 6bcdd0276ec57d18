#pragma once
// Draws the game's UI model (every canvas element, bottom first) with Dear ImGui's draw lists,
// over the 3D scene. Also owns the ImGui context and its SDL2/OpenGL 3 back ends, which the
// debug overlay shares.
#include <SDL.h>

#include <vector>

#include "platform/ui/UIDrawList.h"

namespace bh {

class Game;

class UiRenderer {
 public:
  UiRenderer() = default;
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;
  ~UiRenderer();

  /// Creates the ImGui context and its back ends for 'window' and its current GL context
  /// (GLSL "#version 330 core"). False when a back end fails to start.
  bool Init(SDL_Window* window, void* glContext);
  /// Starts an ImGui frame; call once per frame before Draw and any overlay window.
  void BeginFrame();
  /// Queues the UI of the loaded scenes, in draw order, behind any ImGui windows.
  void Draw(Game& game);
  /// Renders everything queued this frame into the current framebuffer.
  void EndFrame();
  /// Stops the back ends and destroys the ImGui context; safe to call twice.
  void Shutdown();
  /// Forwards an event to ImGui; true when ImGui wants it (a pointer over the overlay window,
  /// keys typed into it), so the game should not see it.
  bool ProcessEvent(const SDL_Event& e);

 private:
  bool initialized_ = false;
  bool frameOpen_ = false;
  std::vector<UIDrawItem> items_;
};

}  // namespace bh
