/*
 * Paints one complete frame on its own: it clears the framebuffer to dark red, then puts a single
 * centred ImGui window over it between the UI renderer's BeginFrame and EndFrame. Nothing is kept
 * between calls, so the countdown moves only as the caller passes a smaller secondsLeft.
 */
#include <epoxy/gl.h>

#include "app/desktop/ErrorScreen.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "app/desktop/UiRenderer.h"

namespace bh {

void DrawErrorScreen(UiRenderer& ui, const std::string& message, double secondsLeft, int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(0.28f, 0.04f, 0.04f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ui.BeginFrame();
  const ImGuiIO& io = ImGui::GetIO();
  // A height of 0 lets ImGui fit the window to its contents, however many lines the message wraps
  // to.
  const ImVec2 size(io.DisplaySize.x * 0.8f, 0.0f);
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::SetNextWindowSize(size, ImGuiCond_Always);
  ImGui::Begin("Brasshold cannot go on", nullptr,
               ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoSavedSettings);
  ImGui::TextUnformatted("A scene of the game could not be loaded:");
  ImGui::Spacing();
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(message.c_str());
  ImGui::PopTextWrapPos();
  ImGui::Spacing();
  // Rounded up, so 4.2 s left reads 5 and 0 appears only once the time is used up.
  ImGui::Text("The game closes in %d s (any key or click closes it now).",
              static_cast<int>(std::ceil(std::max(secondsLeft, 0.0))));
  ImGui::End();
  ui.EndFrame();
}

}  // namespace bh
